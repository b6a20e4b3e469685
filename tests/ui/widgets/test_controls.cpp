/*
 * Builds the shared widgets one by one, drives them with simulated mouse, key and accessibility
 * events, and compares what they report with what they show. The switch and the segmented choice
 * keep one rule: input only calls the callback, and the shown state changes when the owner sets
 * it. The theme tests follow a theme name from applyTheme or a page's settings down to palettes
 * and painted pixels. Tests that measure geometry let the event loop settle first, because layouts
 * are applied through posted events. The link tests write to the application's clipboard or put a
 * replacement writer in its place.
 */
#include "page/page.h"
#include "support/qt_wait.h"
#include "ui/widgets/attention_card.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/dialog_frame.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/request_link.h"
#include "ui/widgets/segmented_choice.h"
#include "ui/widgets/split_button.h"
#include "ui/widgets/switch.h"
#include "ui/widgets/theme_apply.h"
#include "ui/widgets/themed_label.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace chronar;

namespace {

// Renders the widget with its children into an image and reads one pixel. The point is in widget
// coordinates, which match image pixels only at a device pixel ratio of 1.
QColor pixelAt(QWidget* widget, QPoint point) {
    const QImage image = widget->grab().toImage();
    return image.pixelColor(point);
}

} // namespace

// Both counters are checked after each click, so a solo click that also ran the main action would
// be noticed.
TEST(SplitButton, MainAndSoloRunTheirOwnActions) {
    int main = 0;
    int solo = 0;
    SplitButtonSpec spec;
    spec.main = "Aktivovat";
    spec.mainTooltip = "Aktivovat — začne přijímat logovaný čas";
    spec.soloTooltip = "Aktivovat jen tento — pozastavit všechny ostatní aktivní";
    spec.height = 26;
    spec.mainPadding = 11;
    SplitButton button(
        spec, [&] { ++main; }, [&] { ++solo; });
    button.show();

    QTest::mouseClick(button.mainButton(), Qt::LeftButton);
    EXPECT_EQ(main, 1);
    EXPECT_EQ(solo, 0);
    QTest::mouseClick(button.soloButton(), Qt::LeftButton);
    EXPECT_EQ(main, 1);
    EXPECT_EQ(solo, 1);
    // Keyboard: both parts take focus and react to Space.
    button.soloButton()->setFocus();
    QTest::keyClick(button.soloButton(), Qt::Key_Space);
    EXPECT_EQ(solo, 2);

    // The main part is named by its label, the solo "!" by its tooltip.
    EXPECT_EQ(button.mainButton()->accessibleName(), "Aktivovat");
    EXPECT_EQ(button.soloButton()->accessibleName(), spec.soloTooltip);
    EXPECT_EQ(button.mainButton()->toolTip(), spec.mainTooltip);
    EXPECT_EQ(button.soloButton()->height(), 26);
    EXPECT_EQ(button.soloButton()->width(), 17);
    // The hint is exactly the main part plus the 17 px solo part, which leaves no room for a gap
    // between them.
    EXPECT_EQ(button.sizeHint().width(), button.mainButton()->width() + 17);

    SplitButtonSpec play;
    // A lone symbol says nothing to a screen reader, so here the accessible name comes from the
    // tooltip, unlike the text label above. The main part also gets a fixed width of 28 instead of
    // a padding.
    play.main = "▶";
    play.mainWidth = 28;
    play.mainTooltip = "Spustit";
    play.soloTooltip = "Spustit jen tento — pozastavit všechny ostatní aktivní";
    SplitButton iconic(play, {}, {});
    EXPECT_EQ(iconic.mainButton()->width(), 28);
    EXPECT_EQ(iconic.mainButton()->accessibleName(), "Spustit");
}

TEST(Switch, ReportsTheNegatedValueAndShowsOnlyWhatItIsGiven) {
    std::vector<bool> reported;
    Switch sw(
        false, [&](bool on) { reported.push_back(on); }, "Spouštět po startu");
    sw.show();
    // The switch is off, so the click reports true, yet it stays off until setOn is called.
    QTest::mouseClick(&sw, Qt::LeftButton);
    EXPECT_EQ(reported, (std::vector<bool>{true}));
    EXPECT_FALSE(sw.isOn());

    // Setting the state from code is silent: the list checked below holds only the click and the
    // key press.
    sw.setOn(true);
    EXPECT_TRUE(sw.isOn());
    sw.setFocus();
    QTest::keyClick(&sw, Qt::Key_Space);
    EXPECT_EQ(reported, (std::vector<bool>{true, false}));
    EXPECT_TRUE(sw.isOn());
    // The knob travels over 0.18 s.
    EXPECT_TRUE(test::waitUntil([&] { return sw.position() == 1.0; }, 2000));

    Switch small(true, {}, "x", Switch::Size::Sm);
    EXPECT_EQ(small.size(), QSize(28, 15));
    EXPECT_EQ(sw.size(), QSize(42, 23));
}

TEST(Switch, PresentsItselfAsACheckableControlWithItsState) {
    Switch sw(true, {}, "Spouštět po startu");
    sw.show();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&sw);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::CheckBox);
    EXPECT_TRUE(iface->state().checkable);
    EXPECT_TRUE(iface->state().checked);
    EXPECT_EQ(iface->text(QAccessible::Name), "Spouštět po startu");
    // The same interface object is read again after the change, so the state has to come from the
    // live widget, not from a value kept when the interface was queried.
    sw.setOn(false);
    EXPECT_FALSE(iface->state().checked);
}

// A screen reader works a checkable control through its toggle action, which sets the state
// directly: the controls report it like a click and keep showing what they were given.
TEST(Switch, AScreenReadersToggleIsReportedLikeAClick) {
    std::vector<bool> reported;
    Switch sw(
        false, [&](bool on) { reported.push_back(on); }, "Spouštět po startu");
    sw.show();
    QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(&sw)->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_FALSE(actions->actionNames().isEmpty());
    // The action name is taken from the interface's own list, so the test doesn't depend on its
    // wording.
    actions->doAction(actions->actionNames().first());
    EXPECT_EQ(reported, (std::vector<bool>{true}));
    EXPECT_FALSE(sw.isOn());
    sw.setOn(true);
    // The switch was set on in between, so this toggle reports false: the value is the negation of
    // the shown state.
    actions->doAction(actions->actionNames().first());
    EXPECT_EQ(reported, (std::vector<bool>{true, false}));
    EXPECT_TRUE(sw.isOn());
}

TEST(SegmentedChoice, AScreenReadersToggleChoosesLikeAClick) {
    std::vector<QString> chosen;
    SegmentedChoice choice({{"dark", "Tmavý"}, {"light", "Světlý"}}, "dark",
                           [&](const QString& value) { chosen.push_back(value); });
    choice.show();
    // Option 1 goes first and reports "light" while "dark" stays shown. Option 0 is therefore
    // still the chosen one when it is toggled, and that must report nothing.
    for (int i : {1, 0}) {
        QAccessibleActionInterface* actions =
            QAccessible::queryAccessibleInterface(choice.optionButton(i))->actionInterface();
        ASSERT_NE(actions, nullptr);
        actions->doAction(actions->actionNames().first());
    }
    EXPECT_EQ(chosen, (std::vector<QString>{"light"})) << "the chosen option can't be unchosen";
    EXPECT_EQ(choice.value(), "dark");
    EXPECT_TRUE(choice.optionButton(0)->isChecked());
    EXPECT_FALSE(choice.optionButton(1)->isChecked());
}

TEST(SegmentedChoice, ReportsTheChosenValueAndShowsTheGivenOne) {
    std::vector<QString> chosen;
    SegmentedChoice choice({{"dark", "Tmavý"}, {"light", "Světlý"}}, "dark",
                           [&](const QString& value) { chosen.push_back(value); });
    choice.show();
    QTest::mouseClick(choice.optionButton(1), Qt::LeftButton);
    EXPECT_EQ(chosen, (std::vector<QString>{"light"}));
    EXPECT_EQ(choice.value(), "dark");
    EXPECT_TRUE(choice.optionButton(0)->isChecked());
    // Only the owner's setValue moves the check mark, and it clears the old option in the same
    // call.
    choice.setValue("light");
    EXPECT_TRUE(choice.optionButton(1)->isChecked());
    EXPECT_FALSE(choice.optionButton(0)->isChecked());
    EXPECT_EQ(choice.optionButton(1)->accessibleName(), "Světlý");
}

TEST(CopyRequestLink, ClipboardTextIsNumberColonEmptyLineAndAddress) {
    EXPECT_EQ(requestLinkText("T124720", "https://brix.example.cz/req"),
              "T124720:\n\nhttps://brix.example.cz/req/T124720");
    // With an empty base address the slash and the number are still appended.
    EXPECT_EQ(requestLinkText("T1", ""), "T1:\n\n/T1");
}

TEST(CopyRequestLink, MiddleButtonCopiesAndLeftButtonOpens) {
    CommandSurface commands;
    std::vector<Json> opened;
    commands.setSyncHandler("open_request", [&](const Json& args) {
        opened.push_back(args);
        return Json();
    });
    OpenRequestButton button("T124720", "https://brix.example.cz", &commands,
                             "Otevřít požadavek v Brixu (prostřední tlačítko: zkopírovat odkaz)");
    button.show();
    EXPECT_EQ(button.size(), QSize(22, 22));
    EXPECT_EQ(button.accessibleName(), "Otevřít požadavek v Brixu (prostřední tlačítko: zkopírovat odkaz)");

    // A known text is put in first, so a click that copies nothing can't pass on an earlier
    // clipboard content.
    QApplication::clipboard()->setText("before");
    QTest::mouseClick(&button, Qt::MiddleButton);
    // Gives a wrongly sent open command time to arrive before the list is checked for being empty.
    test::settle();
    EXPECT_EQ(QApplication::clipboard()->text(), "T124720:\n\nhttps://brix.example.cz/T124720");
    EXPECT_TRUE(opened.empty());

    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened[0], (Json{{"tno", "T124720"}}));
    // The left click opens only; the text from the middle click is still there.
    EXPECT_EQ(QApplication::clipboard()->text(), "T124720:\n\nhttps://brix.example.cz/T124720");
}

TEST(CopyRequestLink, AClipboardFailureIsSilentAndACommandFailureIgnored) {
    CommandSurface commands;
    int asked = 0;
    commands.setSyncHandler("open_request", [&](const Json&) -> Json {
        ++asked;
        // The failure is thrown after the count, so the test can tell an ignored failure from a
        // command that was never called.
        throw CommandFailure("no opener");
    });
    IconButton row("external-link", "open");
    auto* link = new CopyRequestLink(&row, "T5", "https://b", &commands);
    int copied = 0;
    QObject::connect(link, &CopyRequestLink::copied, [&] { ++copied; });
    std::vector<std::string> written;
    // The writer records the text before it throws, which separates a failed copy from a click
    // that never reached the link.
    link->setClipboardWriter([&](const QString& text) {
        written.push_back(text.toStdString());
        throw std::runtime_error("clipboard gone");
    });
    row.show();
    QTest::mouseClick(&row, Qt::MiddleButton);
    EXPECT_EQ(written, std::vector<std::string>{"T5:\n\nhttps://b/T5"})
        << "the middle click reached the link";
    // The copied signal must follow a successful write only, so that nothing confirms a copy that
    // did not happen.
    EXPECT_EQ(copied, 0);
    // The same click with a clipboard that takes the text copies.
    link->setClipboardWriter([&](const QString& text) { written.push_back(text.toStdString()); });
    QTest::mouseClick(&row, Qt::MiddleButton);
    // Two writes were tried but one succeeded, so copied counts 1. The link also has to keep
    // working after a writer has thrown.
    EXPECT_EQ(written.size(), 2u);
    EXPECT_EQ(copied, 1);
    QTest::mouseClick(&row, Qt::LeftButton);
    test::settle();
    EXPECT_EQ(asked, 1);
}

TEST(Icons, EveryNamedIconLoadsAndTakesTheGivenColour) {
    // The count is fixed, so adding or removing an icon means changing this number too.
    ASSERT_EQ(iconNames().size(), 18);
    for (const QString& name : iconNames()) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(hasIcon(name));
        const QImage image = iconPixmap(name, 13, QColor("#ff5d5d")).toImage();
        ASSERT_EQ(image.size(), QSize(13, 13));
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Only pixels at least half opaque are compared. In fainter edge pixels the colour
                // is stored multiplied by a small alpha and loses too much precision when
                // converted back.
                if (c.alpha() >= 128) {
                    ++inked;
                    EXPECT_NEAR(c.red(), 0xff, 3);
                    EXPECT_NEAR(c.green(), 0x5d, 3);
                    EXPECT_NEAR(c.blue(), 0x5d, 3);
                }
            }
        }
        // Without this an empty picture would pass, because the colour checks would never run.
        EXPECT_GT(inked, 0);
    }
    EXPECT_FALSE(hasIcon("nonexistent"));
    // An unknown name gives a null pixmap rather than a placeholder picture.
    EXPECT_TRUE(iconPixmap("nonexistent", 12, Qt::red).isNull());
}

TEST(Theme, SwitchingRepaintsTheWindowAtOnce) {
    QWidget root;
    root.setAutoFillBackground(true);
    root.resize(120, 60);
    auto* sw = new Switch(true, {}, "x", Switch::Size::Md, &root);
    sw->move(10, 10);
    auto* label = new ThemedLabel("Motiv", textStyle::body(12.5, 600), ColorRole::Text2, &root);
    label->move(10, 40);
    applyTheme(&root, "dark");
    root.show();
    test::settle();
    // The switch sits at (10, 10), so this point is 6 px in and 11 px down: on the track at the
    // left, clear of the knob, which is at the right when the switch is on.
    EXPECT_EQ(pixelAt(&root, {10 + 6, 10 + 11}), darkTheme().accent);
    // This point lies beyond both children, so it shows the window's own background.
    EXPECT_EQ(pixelAt(&root, {100, 5}), darkTheme().surfaceSolid);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), darkTheme().text2);

    // There is no settling after this call, so the new theme must already be in force when
    // applyTheme returns.
    applyTheme(&root, "light");
    // The switch was never given a theme itself; it finds the one set on the window above it.
    EXPECT_EQ(&themeOf(sw), &lightTheme());
    EXPECT_EQ(pixelAt(&root, {10 + 6, 10 + 11}), lightTheme().accent);
    EXPECT_EQ(pixelAt(&root, {100, 5}), lightTheme().surfaceSolid);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), lightTheme().text2);

    // A widget outside any themed window paints in the default, dark.
    Switch loose(true, {}, "x");
    EXPECT_EQ(&themeOf(&loose), &darkTheme());
}

TEST(Theme, APageDressesItsViewAndFollowsItsSettings) {
    Page page("settings", PageEnv{});
    page.start();
    QWidget view;
    wearPageTheme(page, &view);
    EXPECT_EQ(page.themeName(), "dark");
    EXPECT_EQ(&themeOf(&view), &darkTheme());
    EXPECT_EQ(view.palette().color(QPalette::Window), darkTheme().surfaceSolid);

    // The settings change alone must reach the view, as wearPageTheme is not called again.
    page.settings().update({{"theme", "light"}});
    EXPECT_EQ(page.themeName(), "light");
    EXPECT_EQ(&themeOf(&view), &lightTheme());
    EXPECT_EQ(view.palette().color(QPalette::Window), lightTheme().surfaceSolid);
}

TEST(TimeLabel, ANewTimeOfTheSameShapeIsOnlyPaintedAgainAndAnotherShapeFitsAnew) {
    QWidget root;
    auto* row = new QHBoxLayout(&root);
    auto* time = new TimeLabel(textStyle::mono(11), ColorRole::Text2, &root);
    // The extra argument gives this label a set width of 70, so it shows how a label behaves when
    // its width must not follow the text.
    auto* given = new TimeLabel(textStyle::mono(11), ColorRole::Text2, &root, 70);
    row->addWidget(time);
    row->addWidget(given);
    row->addStretch(1);
    time->setTime("0:59");
    given->setTime("0:59");
    root.show();
    test::settle();
    // Counting starts after the first layout has settled, so the requests caused by showing the
    // window are not included.
    test::EventCount requests(QEvent::LayoutRequest);
    root.installEventFilter(&requests);
    const int narrow = time->width();

    // Once a second: the digits change, the room stays.
    time->setTime("1:00");
    // "0:59" and "1:00" have the same number of digits and separators, and the digits are equally
    // wide. The text therefore needs no more room and the row must not be laid out again.
    given->setTime("1:00");
    test::settle();
    EXPECT_EQ(requests.count, 0);
    EXPECT_EQ(time->text(), "1:00");
    EXPECT_EQ(time->width(), narrow);

    // A digit more: the label and the row take the room it needs.
    time->setTime("10:00");
    given->setTime("10:00");
    test::settle();
    // The number of requests is left open, because Qt may merge several posted ones; one is enough
    // to show that the row was asked to fit.
    EXPECT_GE(requests.count, 1);
    EXPECT_GT(time->width(), narrow);
    EXPECT_EQ(time->size(), time->sizeHint());
    // The set width holds even for the longer text, and only the height follows the hint.
    EXPECT_EQ(given->width(), 70);
    EXPECT_EQ(given->height(), given->sizeHint().height());

    // A larger face fits it anew.
    const int before = time->width();
    time->setTextStyle(textStyle::mono(16));
    test::settle();
    EXPECT_GT(time->width(), before);
    EXPECT_EQ(time->size(), time->sizeHint());
}

TEST(Fonts, NamedFamiliesAndEqualWidthDigitsForDurations) {
    const QFont mono = monoFont(12);
    const QFontMetricsF fm(mono);
    for (const QChar digit : QStringLiteral("0123456789")) {
        // Equal advances are what keep a running duration from shifting sideways as its digits
        // change.
        EXPECT_DOUBLE_EQ(fm.horizontalAdvance(digit), fm.horizontalAdvance(QChar('0')));
    }
    // This reads the families the font asks for, not the one the system resolved, so it holds even
    // where the font is not installed.
    EXPECT_EQ(bodyFont().families().value(0), "Inter");
    EXPECT_EQ(mono.families().value(0), "JetBrains Mono");
    // Fractional sizes are kept: 9.5 px is not 10 px.
    EXPECT_LT(QFontInfo(bodyFont(9.5)).pixelSize(), QFontInfo(bodyFont(11)).pixelSize());
    EXPECT_NEAR(QFontInfo(bodyFont(13)).pixelSize(), 13, 1);
}

TEST(NoteField, TwoThousandCharactersAtMostAndDisabledWhileSubmitting) {
    NoteField field;
    field.show();
    EXPECT_EQ(field.textArea()->placeholderText(), "Co se na požadavku dělalo…");
    // Text set from code is cut to the limit: 2100 characters become 2000.
    field.setNote(QString(2100, 'x'));
    EXPECT_EQ(field.note().size(), 2000);

    // Typing into a full field keeps what was there.
    field.setNote(QString(1998, 'a'));
    field.textArea()->setFocus();
    field.textArea()->moveCursor(QTextCursor::Start);
    // The field has room for two more characters, so "b" and "c" go in at the start and "d" and
    // "e" are refused. Cutting the end instead would let all four in and push out existing text.
    QTest::keyClicks(field.textArea(), "bcde");
    EXPECT_EQ(field.note().size(), 2000);
    EXPECT_TRUE(field.note().startsWith("bcaaa"));

    field.setSubmitting(true);
    EXPECT_FALSE(field.textArea()->isEnabled());
    field.setSubmitting(false);
    EXPECT_TRUE(field.textArea()->isEnabled());
    EXPECT_GE(field.textArea()->sizeHint().height(), 34);
}

TEST(TextArea, TheCornerGripChangesOnlyTheHeightAndNotBelow34Px) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* area = new TextArea();
    area->setRows(2);
    column->addWidget(area);
    column->addStretch(1);
    window.resize(300, 300);
    window.show();
    test::settle();
    const int width = area->width();
    const int start = area->height();
    // The grip is found by position, 4 px in from the bottom right corner, and its resize cursor
    // then confirms that it is not the text viewport.
    QWidget* grip = area->childAt(area->width() - 4, area->height() - 4);
    ASSERT_NE(grip, nullptr);
    ASSERT_EQ(grip->cursor().shape(), Qt::SizeVerCursor);
    // The global start point is taken once before the press. The grip moves with the corner while
    // the area resizes, so only global positions give a steady distance of dy for the whole drag.
    const auto drag = [grip](int dy) {
        const QPointF from = grip->mapToGlobal(QPointF(4, 4));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), from, Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(grip, &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(4, 4 + dy), from + QPointF(0, dy), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(grip, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(4, 4 + dy), from + QPointF(0, dy),
                            Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(grip, &release);
        test::settle();
    };
    drag(40);
    EXPECT_EQ(area->height(), start + 40);
    EXPECT_EQ(area->width(), width);
    // Dragging up by far more than the area's height shows that the result stops at the 34 px
    // minimum.
    drag(-500);
    EXPECT_EQ(area->height(), 34);
}

TEST(AttentionCard, BusyDisablesTheActionAndTheErrorShowsOnlyWhenGiven) {
    int runs = 0;
    AttentionCardSpec spec;
    spec.title = "Nejsi přihlášen(a)";
    spec.description = "Požadavky lze přidávat až po přihlášení přes Google.";
    spec.actionLabel = "Přihlásit se";
    spec.actionTooltip = "Otevře přihlášení přes Google v prohlížeči";
    spec.action = [&] { ++runs; };
    AttentionCard card(spec);
    card.show();
    // isHidden tells whether the label itself was hidden, whatever the visibility of its parents.
    EXPECT_TRUE(card.errorLabel()->isHidden());
    QTest::mouseClick(card.actionButton(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);

    card.setBusy(true);
    card.setActionLabel("Přihlašuji…");
    // The click lands on a disabled button, so the run count stays at 1.
    QTest::mouseClick(card.actionButton(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(card.actionButton()->isEnabled());
    EXPECT_EQ(card.actionButton()->accessibleName(), "Přihlašuji…");

    card.setError(QString("Přihlášení selhalo"));
    EXPECT_FALSE(card.errorLabel()->isHidden());
    EXPECT_EQ(card.errorLabel()->text(), "Přihlášení selhalo");
    // An empty optional takes the error away again, so a card can be reused after a failed
    // attempt.
    card.setError(std::nullopt);
    EXPECT_TRUE(card.errorLabel()->isHidden());

    AttentionCardSpec noAction = spec;
    // The label text is still set in this copy; the missing action alone decides that no button is
    // created.
    noAction.action = nullptr;
    AttentionCard quiet(noAction);
    EXPECT_EQ(quiet.actionButton(), nullptr);
}

TEST(AttentionCard, WrappedTextsGetTheirFullHeight) {
    QWidget column;
    // The narrow width forces the long description to wrap, so its height depends on the width it
    // is given.
    column.setFixedWidth(420);
    auto* layout = new QVBoxLayout(&column);
    AttentionCardSpec spec;
    spec.title = "Nejsi přihlášen(a)";
    spec.description = "Bez přihlášení přes Google se neloguje čas ani nejdou přidávat požadavky.";
    spec.error = "Přihlášení bylo zrušeno.";
    spec.actionLabel = "Přihlásit se";
    spec.action = [] {};
    auto* card = new AttentionCard(spec);
    layout->addWidget(card);
    layout->addStretch(1);
    applyTheme(&column, "dark");
    column.show();
    column.adjustSize();
    test::settle();
    const auto labels = card->findChildren<ThemedLabel*>();
    // Title, description and error, in that order; the overlap check below relies on the last two
    // positions.
    ASSERT_EQ(labels.size(), 3);
    for (ThemedLabel* label : labels) {
        SCOPED_TRACE(label->text().toStdString());
        // heightForWidth is the height the wrapped text needs at its present width; anything less
        // would cut off lines.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    }
    EXPECT_LE(labels[1]->geometry().bottom(), labels[2]->geometry().top());
}

TEST(DialogFrame, InViewBackdropClosesAndTheBoxKeepsToItsLimits) {
    QWidget view;
    view.resize(600, 400);
    int closes = 0;
    auto* frame = new DialogFrame(DialogMode::InView, 800, &view);
    frame->setOnClose([&] { ++closes; });
    // The content asks for 1000 px in a view 400 px high, so the box has to hold its limit against
    // the content's minimum.
    auto* content = new QWidget();
    content->setMinimumSize(100, 1000);
    content->setMaximumHeight(1000);
    frame->boxLayout()->addWidget(content);
    frame->show();
    view.show();
    test::settle();
    // Box: at most 94 % of the width and 88 % of the height, centred.
    EXPECT_EQ(frame->geometry(), view.rect());
    // The requested 800 px doesn't fit. 94 % of 600 would be 564, and the box stays just below
    // that.
    EXPECT_EQ(frame->box()->width(), 560);
    // 88 % of the view's height of 400 is 352.
    EXPECT_EQ(frame->box()->height(), 352);
    EXPECT_EQ(frame->box()->geometry().center(), view.rect().center());

    // The point is in the box's own coordinates; a click inside the box must not count as one on
    // the backdrop.
    QTest::mouseClick(frame->box(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(closes, 0);
    // The centred box starts at (20, 24), from (600 - 560) / 2 and (400 - 352) / 2, so (5, 5) hits
    // the backdrop.
    QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(closes, 1);

    // Later children of the view stay below the backdrop.
    auto* late = new QWidget(&view);
    // Qt stacks a new child on top, and its default geometry covers (5, 5), so the frame has to
    // raise itself again to be found there.
    late->show();
    test::settle();
    EXPECT_EQ(view.childAt(5, 5), frame);

    // Bare and filling: the box is the whole window.
    DialogFrame filling(DialogMode::BareFill, 0);
    // The width passed above is 0, so the box takes its size from the window alone.
    filling.resize(500, 300);
    filling.show();
    test::settle();
    EXPECT_EQ(filling.box()->geometry(), QRect(0, 0, 500, 300));

    // Bare: the given width, no width limit.
    DialogFrame bare(DialogMode::Bare, 800);
    bare.boxLayout()->addWidget(new QLabel("x"));
    EXPECT_EQ(bare.sizeHint().width(), 800);
    // At most 92 % of the screen's height: 736 of the offscreen screen's 800.
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry().height(), 800);
    // The limit comes from the screen, hence the assertion on its height first: 0.92 * 800 = 736
    // holds for that height only.
    EXPECT_EQ(bare.boxMaxHeight(), 736);
}
