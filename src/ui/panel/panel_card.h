// The panel's card: status, unlogged total, mini share bar, one row per open request, the snooze
// row while paused and the button row, with the sign-in and link-scheme prompts above them and a
// slot for the update banner. It shows a PanelContent and changes only what differs: rows are kept
// by request id and updated in place, so a tick changes texts and bar widths and nothing else.
#pragma once

#include "shell/command_surface.h"
#include "shell/window_ops.h"
#include "ui/panel/panel_content.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>

class QVBoxLayout;
class QHBoxLayout;

namespace chronar {

class AttentionCard;
class ScrollBody;
class StatusDot;
class FlatButton;
class ThemedLabel;
class TimeLabel;

// What the card's controls ask for; the host decides what each does.
struct PanelActions {
    std::function<void()> togglePin;
    std::function<void()> signIn;
    std::function<void()> registerScheme;
    std::function<void()> togglePause;
    std::function<void()> add;
    std::function<void()> send;
    std::function<void()> expand;
    std::function<void(const std::string& id)> pauseRow;
    std::function<void(const std::string& id)> resumeRow;
    std::function<void(const std::string& id)> soloRow;
    std::function<void(const std::string& id)> done;
    std::function<void(int minutes)> snooze;
};

class PanelCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 560;
    // Without a limit of its own, the rows take at most the display's height less this much (the
    // rest of the card and its window's shadow room), and never less than kMinRowsHeight.
    static constexpr int kCardWithoutRows = 320;
    static constexpr int kMinRowsHeight = 120;
    // The rows' area scrolls beyond this height (0: the display's limit).
    void setRowsMaxHeight(int height);

    // `commands` opens requests in Brix (null outside the shell); `brixWebBase` makes the copied link.
    PanelCard(PanelActions actions, CommandSurface* commands, std::string brixWebBase,
              QWidget* parent = nullptr);
    ~PanelCard() override;

    void setContent(const PanelContent& content);
    const PanelContent& content() const { return content_; }
    void setPinned(bool pinned);
    // `loggedIn` none: still checking, no prompt.
    void setSignIn(std::optional<bool> loggedIn, bool busy, const std::optional<std::string>& error);
    // `registered` none or true: no prompt.
    void setScheme(std::optional<bool> registered, bool busy, const std::optional<std::string>& error);
    // Where the window system can keep the status dot's pictures, its pulse shows them instead of
    // repainting the dot at every step.
    void setNativeFrames(NativeFramesMaker make);
    // Where the update banner goes.
    QVBoxLayout* bannerSlot() const { return banner_; }

    // The row of a request, or null (for tests and the host).
    QWidget* rowOf(const std::string& id) const;

    // The space around the card that its shadow takes, inside this widget.
    static QMargins shadowMargins();
    // The card's box in this widget: all but the shadow's room.
    QRect box() const { return rect().marginsRemoved(shadowMargins()); }
    // Without a compositor the window is cut to the card and no shadow is drawn.
    void setShadowShown(bool shown);

Q_SIGNALS:
    // The mouse entered the card (the host rechecks sign-in and registration).
    void entered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Row;
    class ShareBar;
    class Pin;
    class SnoozeBox;

    void syncRows(const PanelContent& content);
    void updateSnooze(const PanelContent& content);
    void updateButtons(const PanelContent& content);

    PanelActions actions_;
    CommandSurface* commands_;
    std::string brixWebBase_;
    PanelContent content_;
    bool hasContent_ = false;
    bool slidIn_ = false;
    bool shadowShown_ = true;

    QVBoxLayout* column_;
    QVBoxLayout* banner_;
    Pin* pin_;
    AttentionCard* signInCard_;
    AttentionCard* schemeCard_;
    StatusDot* dot_;
    ThemedLabel* statusLabel_;
    TimeLabel* total_;
    ShareBar* shares_;
    int rowsLimitForScreen() const;

    QVBoxLayout* rowsBox_;
    ScrollBody* rowsScroll_;
    int rowsMaxHeight_ = 0;
    std::map<std::string, Row*> rows_;
    SnoozeBox* snoozeBox_;
    ThemedLabel* countdownPrefix_;
    TimeLabel* countdown_;
    FlatButton* pause_;
    QPixmap background_;
};

} // namespace chronar
