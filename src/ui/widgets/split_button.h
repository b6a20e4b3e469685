// Two buttons joined without a gap: the main action and its solo part "!", which does the main
// action for this row only and pauses every other active request.
#pragma once

#include "ui/widgets/buttons.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace chronar {

struct SplitButtonSpec {
    enum class Tone { Accent, Muted };

    QString main{};     // the main label ("Aktivovat", "▶"); empty when mainIcon is given
    QString mainIcon{}; // an icon of the kit instead of a label
    QString mainTooltip{};
    QString soloTooltip{};
    Tone tone = Tone::Accent;
    int height = 26;
    std::optional<int> mainWidth{}; // else the label's width plus mainPadding on each side
    int mainPadding = 10;
    int soloWidth = 17;
    double fontPx = 10.5;
    std::optional<double> soloFontPx{}; // 12 px when not given
};

class SplitButton : public QWidget {
    Q_OBJECT
public:
    SplitButton(SplitButtonSpec spec, std::function<void()> mainAction, std::function<void()> soloAction,
                QWidget* parent = nullptr);

    const SplitButtonSpec& spec() const { return spec_; }
    QAbstractButton* mainButton() const;
    QAbstractButton* soloButton() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void mainClicked();
    void soloClicked();

private:
    class Part;

    SplitButtonSpec spec_;
    Part* main_;
    Part* solo_;
};

} // namespace chronar
