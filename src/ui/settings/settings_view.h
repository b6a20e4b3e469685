// The settings window's view: a card with a header (the window's drag handle and "✕") over a
// scrolling body of five sections: the display that holds the overlay and its edge, behaviour
// (idle threshold, start at login, the hotspot and the panel's delays), the theme and the two field
// lists. Every control writes through the settings update at once; there is no save button. The
// window is always exactly the card's size, centred on the chosen display.
#pragma once

#include "ledger/listeners.h"
#include "shell/event_bus.h"
#include "ui/settings/settings_content.h"
#include "ui/view_context.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QVBoxLayout;

namespace chronar {

class DisplayOptionRow;
class FieldListEditor;
class NumberField;
class ScrollBody;
class SegmentedChoice;
class Switch;
class ThemedLabel;

class SettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCardWidth = 460;
    static constexpr int kBodyMaxHeight = 600;

    explicit SettingsView(ViewContext& context, QWidget* parent = nullptr);
    ~SettingsView() override;

    const SettingsContent& content() const { return content_; }
    // The card's size, which is the window's (logical pixels).
    QSize cardSize() const;

    // What the controls do, callable directly.
    // Reads the displays and the primary display again (a failure keeps what was read before).
    void reloadDisplays();
    // The refresh button: reload, then ask the overlays to place themselves again.
    void refreshDisplays();
    // The start-at-login switch: asks the shell, then shows its answer or the failure.
    void setAutostart(bool on);
    // "✕", Escape and the window's close request: the window is hidden, the view stays.
    void hideWindow();

    QSize sizeHint() const override { return cardSize(); }
    QSize minimumSizeHint() const override { return cardSize(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Card;
    class Header;

    void refresh();
    void rebuildDisplayOptions();
    void queuePlacement();
    void place();
    void write(const Json& patch);

    Page& page_;
    ViewWindow window_;
    SettingsContent content_;
    bool drawn_ = false;
    std::vector<DisplayInfo> displays_;
    std::optional<DisplayInfo> primary_;
    bool autostartOn_ = false;
    std::optional<std::string> autostartError_;
    bool placementQueued_ = false;
    QSize placedSize_;

    Card* card_;
    ScrollBody* body_;
    DisplayOptionRow* automatic_;
    QWidget* displayBox_;
    QVBoxLayout* displayColumn_;
    std::vector<DisplayOptionRow*> displayRows_;
    NumberField* idle_;
    Switch* autostart_;
    QWidget* errorSlot_;
    ThemedLabel* error_;
    Switch* fullWidth_;
    NumberField* showDelay_;
    NumberField* hideDelay_;
    SegmentedChoice* theme_;
    FieldListEditor* stripFields_;
    FieldListEditor* appFields_;

    QObject windowGuard_;
    ScopedSubscription settingsSubscription_;
    std::vector<EventBus::Subscription> displayEvents_;
};

std::unique_ptr<QWidget> makeSettingsView(ViewContext& context);

} // namespace chronar
