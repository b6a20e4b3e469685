// The update banner of the panel and the main window: shown while their tracker holds an update,
// "Nová verze v2.3.0 je k dispozici" with "Aktualizovat a restartovat" and "Později", and the failure
// of the last attempt below. Its parts wrap when it is narrow.
#pragma once

#include <QWidget>

namespace chronar {

class DialogButton;
class ThemedLabel;
class UpdateTracker;

class UpdateBanner : public QWidget {
    Q_OBJECT
public:
    // `gapBelow`: the space the banner keeps below itself in its surroundings.
    UpdateBanner(UpdateTracker& tracker, int gapBelow, QWidget* parent = nullptr);

    DialogButton* applyButton() const { return apply_; }
    DialogButton* laterButton() const { return later_; }
    ThemedLabel* versionLabel() const { return version_; }
    ThemedLabel* errorLabel() const { return error_; }

    // As narrow as its widest part; as high as its parts need at the width it has (fixed-size
    // columns such as the panel's ask only for the hint).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    UpdateTracker& tracker_;
    int gapBelow_;
    int laidOutWidth_ = 0;
    ThemedLabel* version_;
    DialogButton* apply_;
    DialogButton* later_;
    ThemedLabel* error_;
};

} // namespace chronar
