/*
 * Builds the content of the statistics popover: labels for mode, address and security above three
 * NoxaNetworkStatisticsView panels for upload, download and round trip. setModel registers a
 * ModelListener with the model. Each update the listener receives reaches connectionModel, which
 * records the newest ping, rewrites the connection labels only when the connection details
 * changed, writes the current values, and appends the samples to the three charts. Each chart
 * reports back through timeSeriesChartViewDidUpdate, where its smallest and largest values are
 * written beside it. Each panel places its children by hand, in proportions of its own size.
 */
#include "viewer/app/sessionwindow/NoxaNetworkStatisticsViewController.h"

#include <QGridLayout>
#include <QPalette>
#include <QVBoxLayout>

#include <cmath>

#include "noxautils/strings/Util.h"
#include "noxautils/uiqt/QtText.h"
#include "noxautils/uiqt/UiExtensions.h"
#include "viewer/app/hub/NoxaNetworkStatisticsTexts.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/widgets/NoxaColor.h"

namespace viewer {

namespace {

// Starts from a default QFont and sets only the point size and boldness.
QFont systemFont(double points, bool bold) {
    QFont font;
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

using noxa::ui::toQString;

}  // namespace

// ---- Panel ----------------------------------------------------------------------

NoxaNetworkStatisticsView::NoxaNetworkStatisticsView(QWidget* parent) : QWidget(parent) { loadViewsHierarchy(); }

// The labels are display only: not selectable, without a frame, and transparent so the panel shows
// through.
QLabel* NoxaNetworkStatisticsView::textFieldTemplate() {
    auto* field = new QLabel(this);
    field->setTextInteractionFlags(Qt::NoTextInteraction);
    field->setFrameShape(QFrame::NoFrame);
    field->setAutoFillBackground(false);
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field->setForegroundRole(QPalette::WindowText);
    return field;
}

void NoxaNetworkStatisticsView::loadViewsHierarchy() {
    contentView = new QWidget(this);
    backgroundChartView = new QWidget(this);
    backgroundChartView->setAutoFillBackground(false);

    chartView = new NoxaTimeSeriesChartView(this);
    chartView->setColumnColor(noxa::ui::toQColor(NoxaColor::applicationSpinnerDefaultColor()));
    chartView->setChartBase(0);
    chartView->setColumnWidth(3.0);

    minTextField = textFieldTemplate();
    maxTextField = textFieldTemplate();
    valueField = textFieldTemplate();
    minTextField->setFont(systemFont(7, false));
    maxTextField->setFont(systemFont(7, false));
    // The min and max labels are right-aligned so their text ends against the chart.
    minTextField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    maxTextField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    valueField->setFont(systemFont(8, true));
    layoutViews();
}

void NoxaNetworkStatisticsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // There is no layout manager, so the geometry is recomputed on every resize.
    layoutViews();
}

void NoxaNetworkStatisticsView::layoutViews() {
    // The chart takes the bottom-right; the value field above it is 0.3 of
    // its height, and the min/max column left of it is 0.2 of its width with
    // a 2 px gap.
    const double width = this->width();
    const double height = this->height();
    // Dividing by 1.3 makes the value height (0.3 of the chart height) equal the gap above the
    // chart. Likewise the side width plus 2 equals the chart's x. For example, a 260×60 panel
    // gives a chart of 215×46.15 at (45, 13.85), a value field 13.85 px high, and a 43 px side
    // column.
    const double chartHeight = height / 1.3;
    // Clamped at 0 so a panel narrower than 2 px yields an empty chart rather than a negative
    // width.
    const double chartWidth = std::max(0.0, (width - 2) / 1.2);
    const double chartX = width - chartWidth;
    const double chartY = height - chartHeight;
    const double valueHeight = chartHeight * 0.3;
    const double sideWidth = chartWidth * 0.2;
    // Each component is rounded separately, so adjacent edges can be off by a pixel.
    const auto rect = [](double x, double y, double w, double h) {
        return QRect(int(std::lround(x)), int(std::lround(y)), int(std::lround(w)), int(std::lround(h)));
    };
    contentView->setGeometry(0, 0, this->width(), this->height());
    chartView->setGeometry(rect(chartX, chartY, chartWidth, chartHeight));
    backgroundChartView->setGeometry(rect(chartX, chartY, chartWidth, chartHeight));
    // The value field starts 2 px inside the chart's left edge and runs to the panel's right edge.
    valueField->setGeometry(rect(chartX + 2, 0, width - chartX - 2, valueHeight));
    maxTextField->setGeometry(rect(0, chartY, sideWidth, valueHeight));
    // Max sits level with the chart's top and min ends at the panel's bottom, which is also the
    // chart's bottom.
    minTextField->setGeometry(rect(0, height - valueHeight, sideWidth, valueHeight));
}

// ---- Controller -------------------------------------------------------------------

// The model holds its listeners weakly; the controller belongs to Qt, so a
// small shared object stands in for it and goes with it.
class NoxaNetworkStatisticsViewController::ModelListener final : public NoxaConnectionInfoModelDelegate {
public:
    explicit ModelListener(NoxaNetworkStatisticsViewController& owner) : owner_(owner) {}
    void connectionModel(NoxaConnectionInfoModel&, const NoxaConnectionInfoModelUpdate& update) override {
        // Every update is forwarded unchanged; the model argument is not needed because the
        // controller holds model_.
        owner_.connectionModel(update);
    }

private:
    NoxaNetworkStatisticsViewController& owner_;
};

NoxaNetworkStatisticsViewController::NoxaNetworkStatisticsViewController(ServerInfo serverInfo, QWidget* parent)
    : NoxaViewController(parent), serverInfo_(std::move(serverInfo)) {
    // The view is loaded in the constructor, so every label and panel exists as soon as
    // construction returns.
    loadViewIfNeeded();
}

NoxaNetworkStatisticsViewController::~NoxaNetworkStatisticsViewController() = default;

void NoxaNetworkStatisticsViewController::loadView() {
    titleTextField = new QLabel(this);
    modeTitleTextField = new QLabel(this);
    modeTextField = new QLabel(this);
    ipTitleTextField = new QLabel(this);
    ipTextField = new QLabel(this);
    securityTitleTextField = new QLabel(this);
    securityTextField = new QLabel(this);
    uploadStatsView = new NoxaNetworkStatisticsView(this);
    downloadStatsView = new NoxaNetworkStatisticsView(this);
    pingStatsView = new NoxaNetworkStatisticsView(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(titleTextField);
    auto* grid = new QGridLayout();
    grid->addWidget(modeTitleTextField, 0, 0);
    grid->addWidget(modeTextField, 0, 1);
    grid->addWidget(ipTitleTextField, 1, 0);
    grid->addWidget(ipTextField, 1, 1);
    grid->addWidget(securityTitleTextField, 2, 0);
    grid->addWidget(securityTextField, 2, 1);
    layout->addLayout(grid);
    for (auto* panel : {uploadStatsView, downloadStatsView, pingStatsView}) {
        // The 260×60 minimum keeps room for the proportional layout of each panel.
        panel->setMinimumSize(260, 60);
        layout->addWidget(panel);
    }
}

void NoxaNetworkStatisticsViewController::onViewDidLoad() {
    NoxaViewController::onViewDidLoad();
    // Round trips are averaged per column; byte counts summed, so those
    // columns read as bytes per second.
    pingStatsView->chartView->setProcessingFunction(NoxaTimeSeriesDataProcessorSettings::kAverage);
    // This controller is the delegate of all three charts, so their min and max labels follow
    // every chart update.
    for (auto* panel : {uploadStatsView, downloadStatsView, pingStatsView}) panel->chartView->setDelegate(this);

    titleTextField->setFont(systemFont(16, true));
    for (auto* field : {modeTitleTextField, ipTitleTextField, securityTitleTextField})
        field->setFont(systemFont(12, true));
    for (auto* field : {modeTextField, ipTextField, securityTextField}) field->setFont(systemFont(12, false));

    // The rate panels show a zero value until their charts first report. The round-trip labels
    // stay empty until then.
    const QString zero = toQString(noxa::Util::convertBytesToHumanReadable(0));
    for (auto* panel : {uploadStatsView, downloadStatsView}) {
        panel->minTextField->setText(zero);
        panel->maxTextField->setText(zero);
    }
    QColor background = palette().color(QPalette::Base);
    // Only the round-trip chart gets a backing: the palette's Base colour at 30% opacity.
    background.setAlphaF(0.3f);
    pingStatsView->backgroundChartView->setAutoFillBackground(true);
    QPalette backgroundPalette = pingStatsView->backgroundChartView->palette();
    backgroundPalette.setColor(QPalette::Window, background);
    pingStatsView->backgroundChartView->setPalette(backgroundPalette);

    // The constructor loads the view before any setModel, so model_ is normally still empty here
    // and the labels wait for setModel.
    if (model_) updateConnectionLabels();
}

void NoxaNetworkStatisticsViewController::applyLocalization() {
    titleTextField->setText(toQString(VuLanguage::get("network.statistics.popover.title")));
    modeTitleTextField->setText(toQString(VuLanguage::get("network.statistics.popover.mode")));
    ipTitleTextField->setText(toQString(VuLanguage::get("network.statistics.popover.addres")));
    securityTitleTextField->setText(toQString(VuLanguage::get("network.statistics.popover.security")));
}

void NoxaNetworkStatisticsViewController::setModel(const std::shared_ptr<NoxaConnectionInfoModel>& model) {
    // A null model or the current model is ignored. A repeated show() therefore neither
    // re-registers nor replays the history.
    if (!model || model == model_) return;
    model_ = model;
    // Clearing the snapshot forces the labels to be rewritten, even when the new model's
    // connection matches the one last shown.
    shownConnection_.reset();
    updateConnectionLabels();
    // The history replayed at registration sets the value labels. A fresh
    // listener for each model: the previous model stops feeding the
    // charts once it lets go of its listener.
    listener_ = std::make_shared<ModelListener>(*this);
    model_->addDelegate(listener_);
}

void NoxaNetworkStatisticsViewController::connectionModel(const NoxaConnectionInfoModelUpdate& update) {
    // An update with no ping samples keeps the previous value. lastPing_ stays 0 until the first
    // sample arrives.
    if (!update.pingSamples.empty()) lastPing_ = update.pingSamples.back().rawValue;
    // The connection labels are checked on every update, but the snapshot comparison makes
    // unchanged updates skip the writes.
    updateConnectionLabels();
    updateValueLabels(update);
    downloadStatsView->appendData(update.bytesReceivedSamples);
    uploadStatsView->appendData(update.bytesSendSamples);
    pingStatsView->appendData(update.pingSamples);
}

void NoxaNetworkStatisticsViewController::updateConnectionLabels() {
    if (!model_) return;
    ShownConnection shown;
    // With no server connection, the snapshot keeps its defaults (`known` false), so losing the
    // connection still differs from any known state.
    if (const auto connection = model_->serverConnection()) {
        shown.known = true;
        shown.sessionCipher = connection->sessionCipher;
        shown.isPeer2Peer = connection->isPeer2Peer;
        if (connection->currentCandidate) {
            shown.candidateType = connection->currentCandidate->connectionType;
            shown.candidateAddress = connection->currentCandidate->ipAddress;
        }
    }
    // For example, if only the candidate address changes from one update to the next, the
    // snapshots differ and all three labels are rewritten. An identical snapshot returns early.
    if (shownConnection_ == shown) return;
    shownConnection_ = shown;
    // The texts come from the model's own accessors; the snapshot only decides whether they are
    // rewritten.
    securityTextField->setText(toQString(model_->connectionCipherString()));
    modeTextField->setText(toQString(NoxaNetworkStatisticsTexts::modeText(model_->isPeer2PeerConnection())));
    ipTextField->setText(
        toQString(NoxaNetworkStatisticsTexts::addressText(model_->isGatewayConnectionActive(), serverInfo_)));
}

void NoxaNetworkStatisticsViewController::updateValueLabels(const NoxaConnectionInfoModelUpdate& update) {
    // The ping text uses the retained lastPing_, while the rates use this update's values
    // directly.
    pingStatsView->valueField->setText(toQString(NoxaNetworkStatisticsTexts::pingValueText(lastPing_)));
    downloadStatsView->valueField->setText(
        toQString(NoxaNetworkStatisticsTexts::downloadValueText(update.currentDownloadSpeed)));
    uploadStatsView->valueField->setText(toQString(NoxaNetworkStatisticsTexts::uploadValueText(update.currentUploadSpeed)));
}

void NoxaNetworkStatisticsViewController::timeSeriesChartViewDidUpdate(NoxaTimeSeriesChartView& chart) {
    // The panel is picked by comparing chart pointers. Round trips use the ping formatting; the
    // other two panels use the rate formatting.
    if (&chart == pingStatsView->chartView) {
        pingStatsView->minTextField->setText(toQString(NoxaNetworkStatisticsTexts::pingExtremeText(chart.minimum())));
        pingStatsView->maxTextField->setText(toQString(NoxaNetworkStatisticsTexts::pingExtremeText(chart.maximum())));
        return;
    }
    // A chart that belongs to none of the panels matches nothing and changes no label.
    for (auto* panel : {downloadStatsView, uploadStatsView}) {
        if (&chart != panel->chartView) continue;
        panel->minTextField->setText(toQString(NoxaNetworkStatisticsTexts::rateExtremeText(chart.minimum())));
        panel->maxTextField->setText(toQString(NoxaNetworkStatisticsTexts::rateExtremeText(chart.maximum())));
    }
}

}  // namespace viewer
