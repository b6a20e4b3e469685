// The painted buttons of the kit: the icon button and the shared dialog buttons (secondary,
// accent-outline, primary, chip, and the header's close button). Every one is focusable, reacts to
// Space and Enter, and is named for screen readers by its label, or by its tooltip when the label is
// only a sign.
#pragma once

#include "ui/theme/theme.h"

#include <QAbstractButton>
#include <QMargins>

#include <optional>

namespace chronar {

// Common ground of the painted buttons: focus handling, pointer, accessible name, disabled look.
class PaintedButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PaintedButton(QWidget* parent = nullptr);

    // The label as drawn ("&" is an ordinary character here, never a mnemonic).
    void setLabel(const QString& label);
    QString label() const { return label_; }
    void setToolTipText(const QString& tooltip);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
    // Opacity of the whole control: 1, or the disabled look.
    double contentOpacity() const;

private:
    void updateAccessibleName();

    QString label_;
};

// Whether a label carries words (else it is a sign such as "▶" or "!" and the tooltip names it).
bool labelHasWords(const QString& label);

// 24 x 24, radius radiusSm, 1 px border2 border, no fill, icon in text2. Shows an icon of the kit or
// a text sign ("✎", "❚❚").
class IconButton : public PaintedButton {
    Q_OBJECT
public:
    IconButton(const QString& iconName, const QString& tooltip, QWidget* parent = nullptr);

    static IconButton* withSign(const QString& sign, const QString& tooltip, double fontPx = 12,
                                int weight = 400, QWidget* parent = nullptr);

    QString iconName() const { return iconName_; }
    void setIconName(const QString& name);
    void setSign(const QString& sign, double fontPx, int weight = 400);
    void setIconColorRole(ColorRole role);
    void setIconPx(int px);
    // Accent text and border (e.g. the edit button while its row is edited).
    void setHighlighted(bool on);
    bool highlighted() const { return highlighted_; }
    // The open-request size.
    void setCompact() { setFixedSize(22, 22); }

    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString iconName_;
    double signPx_ = 12;
    int signWeight_ = 400;
    int iconPx_ = 12;
    ColorRole role_ = ColorRole::Text2;
    bool highlighted_ = false;
};

// The buttons of the dialogs.
class DialogButton : public PaintedButton {
    Q_OBJECT
public:
    enum class Kind {
        Secondary,     // 12 px 600, padding 8 x 14, border2 border, no fill, text2
        AccentOutline, // 12 px 600, padding 8 x 15, accent border, accentDim fill, accent text
        Primary,       // 12 px bold, padding 8 x 18, accent fill, accentFg text
        Chip,          // 10 px 600, padding 4 x 8, border2 border, surface2 fill, text2, icon 4 px from text
    };

    DialogButton(Kind kind, const QString& label, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    void setIconName(const QString& name);
    // Views make smaller variants ("small secondary button", the card's action).
    void setFontPx(double px);
    void setWeight(int weight);
    void setPadding(int vertical, int horizontal);
    // While busy the button is disabled and drawn at `opacity` (the attention card's 60 %).
    void setBusy(bool busy, double opacity = 0.6);
    bool busy() const { return busy_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    Kind kind_;
    QString iconName_;
    double fontPx_;
    int weight_;
    QMargins padding_;
    bool busy_ = false;
    double busyOpacity_ = 0.6;
};

// A button with a look of its own (the panel's buttons): fill, border and text colour, each a theme
// token or a fixed colour, with a font size, weight and padding.
struct FlatLook {
    std::optional<ColorRole> fill{};   // none: no fill
    std::optional<ColorRole> border{}; // none: no border
    ColorRole ink = ColorRole::Text;
    std::optional<QColor> fixedInk{};    // a colour outside the tokens (white on danger)
    std::optional<QColor> fixedFill{};   // outside the tokens; wins over `fill`
    std::optional<QColor> fixedBorder{}; // outside the tokens; wins over `border`
    double fontPx = 12;
    int weight = 600;
    int padV = 8;
    int padH = 16;
    bool operator==(const FlatLook&) const = default;
};

// The ledger-wide pause button of the panel and the main window: red "Pokračovat" while paused,
// quiet "Pauza" otherwise.
FlatLook ledgerPauseLook(bool paused);

class FlatButton : public PaintedButton {
    Q_OBJECT
public:
    FlatButton(const QString& label, FlatLook look, QWidget* parent = nullptr);
    void setLook(const FlatLook& look);
    const FlatLook& look() const { return look_; }
    // The disabled look: this opacity and a not-allowed pointer.
    void setDisabledOpacity(double opacity) { disabledOpacity_ = opacity; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    FlatLook look_;
    double disabledOpacity_ = 0.5;
};

// The "✕" at the right end of a dialog header: 26 x 24, 14 px, no border, no fill, text2.
class CloseButton : public PaintedButton {
    Q_OBJECT
public:
    explicit CloseButton(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {26, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace chronar
