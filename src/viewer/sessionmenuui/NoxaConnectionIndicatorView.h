#pragma once

#include <QWidget>

#include <cstdint>

#include "viewer/sessionmenu/ConnectionIndicatorState.h"

namespace viewer {

class NoxaConnectionIndicatorView;

class NoxaConnectionIndicatorViewDelegate {
public:
    virtual ~NoxaConnectionIndicatorViewDelegate() = default;
    virtual void connectionIndicatorViewDidDetectClick(NoxaConnectionIndicatorView& view) = 0;
    // Asked before redrawing on hover; no answer keeps the look.
    virtual bool connectionIndicatorViewHoveringEnabled(NoxaConnectionIndicatorView& view) = 0;
};

// The connectivity indicator: four bars, of which the first `value` take
// the colour for that many bars and the rest the colour for none; 0 shows
// the no-connection mark. The peer-to-peer mark shows with a value when
// the connection is direct. A click goes to the delegate. While the
// delegate enables hovering and the mouse is over it, the bars take the
// hover colour (see `ConnectionIndicatorState`); without a delegate there
// is no hovering.
//
// Threads: main thread only.
class NoxaConnectionIndicatorView : public QWidget {
public:
    explicit NoxaConnectionIndicatorView(QWidget* parent = nullptr);

    // Values outside 0..4 are clamped.
    void setConnectionValue(int32_t value);
    int32_t connectionValue() const { return static_cast<int32_t>(state_.connectionValue()); }
    void setIsP2PConnection(bool p2p);
    bool isP2PConnection() const { return state_.isP2PConnection(); }
    // What the indicator shows now.
    const ConnectionIndicatorState::Look& look() const { return state_.look(); }
    static QColor colorForConnection(ConnectionIndicatorState::BarColor color);
    // Not owned; the delegate outlives the view or is cleared first.
    void setDelegate(NoxaConnectionIndicatorViewDelegate* delegate) { delegate_ = delegate; }

    QSize sizeHint() const override { return {28, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hoveringEnabled();

    NoxaConnectionIndicatorViewDelegate* delegate_ = nullptr;
    ConnectionIndicatorState state_;
};

}  // namespace viewer
