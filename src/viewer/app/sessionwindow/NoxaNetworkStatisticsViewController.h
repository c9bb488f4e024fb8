#pragma once

#include <QLabel>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "viewer/app/hub/NoxaConnectionInfoModel.h"
#include "viewer/chartsui/NoxaTimeSeriesChartView.h"
#include "viewer/session/SessionRecords.h"
#include "viewer/widgets/NoxaViewController.h"

namespace viewer {

// One statistics panel: a column chart with its current value above it and
// its smallest and largest values to its left.
//
// Threads: main thread only.
class NoxaNetworkStatisticsView : public QWidget {
public:
    explicit NoxaNetworkStatisticsView(QWidget* parent = nullptr);

    void appendData(const std::vector<NoxaTimeSeriesEntry>& samples) { chartView->appendSample(samples); }

    QLabel* valueField = nullptr;
    QLabel* minTextField = nullptr;
    QLabel* maxTextField = nullptr;
    NoxaTimeSeriesChartView* chartView = nullptr;
    QWidget* backgroundChartView = nullptr;
    QWidget* contentView = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadViewsHierarchy();
    QLabel* textFieldTemplate();
    void layoutViews();
};

// The network statistics popover's content: connection mode, gateway
// address, stream security and the upload, download and round-trip charts
// of the connection information model it is handed. It stays registered
// with that model while closed, so its charts keep filling.
//
// Threads: main thread only.
class NoxaNetworkStatisticsViewController : public NoxaViewController, private NoxaTimeSeriesChartViewDelegate {
public:
    explicit NoxaNetworkStatisticsViewController(ServerInfo serverInfo, QWidget* parent = nullptr);
    ~NoxaNetworkStatisticsViewController() override;

    // Registers with a model other than the current one, which replays its
    // history into the charts.
    void setModel(const std::shared_ptr<NoxaConnectionInfoModel>& model);
    const std::shared_ptr<NoxaConnectionInfoModel>& model() const { return model_; }

    QLabel* titleTextField = nullptr;
    QLabel* modeTitleTextField = nullptr;
    QLabel* modeTextField = nullptr;
    QLabel* ipTitleTextField = nullptr;
    QLabel* ipTextField = nullptr;
    QLabel* securityTitleTextField = nullptr;
    QLabel* securityTextField = nullptr;
    NoxaNetworkStatisticsView* uploadStatsView = nullptr;
    NoxaNetworkStatisticsView* downloadStatsView = nullptr;
    NoxaNetworkStatisticsView* pingStatsView = nullptr;

protected:
    void loadView() override;
    void onViewDidLoad() override;
    void applyLocalization() override;

private:
    class ModelListener;
    // What the connection labels show: they are written again only when it
    // changes.
    struct ShownConnection {
        bool known = false;
        uint32_t sessionCipher = 0;
        bool isPeer2Peer = false;
        std::optional<uint32_t> candidateType;
        std::string candidateAddress;
        bool operator==(const ShownConnection&) const = default;
    };

    void connectionModel(const NoxaConnectionInfoModelUpdate& update);
    void updateConnectionLabels();
    void updateValueLabels(const NoxaConnectionInfoModelUpdate& update);
    void timeSeriesChartViewDidUpdate(NoxaTimeSeriesChartView& chart) override;

    const ServerInfo serverInfo_;
    std::shared_ptr<NoxaConnectionInfoModel> model_;
    std::shared_ptr<ModelListener> listener_;
    // The newest round trip the model reported.
    double lastPing_ = 0;
    std::optional<ShownConnection> shownConnection_;
};

}  // namespace viewer
