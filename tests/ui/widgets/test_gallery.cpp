// Renders every element of the kit, in both themes and in its main states, into PNG files in the
// build directory (gallery/<theme>-<sheet>.png), and checks the colours that matter on the way.
#include "support/qt_wait.h"
#include "ui/widgets/attention_card.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/dialog_frame.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/distribution_bar.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/request_link.h"
#include "ui/widgets/section_label.h"
#include "ui/widgets/segmented_choice.h"
#include "ui/widgets/split_button.h"
#include "ui/widgets/switch.h"
#include "ui/widgets/theme_apply.h"
#include "ui/widgets/themed_label.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace chronar;

namespace {

QString galleryPath(const QString& file) {
    // Saving an image does not create directories, so the path is made first. mkpath also makes
    // missing parents and succeeds when the directory is already there, so repeated calls do no
    // harm.
    QDir().mkpath(QStringLiteral(CHRONAR_GALLERY_DIR));
    return QStringLiteral(CHRONAR_GALLERY_DIR) + "/" + file;
}

// Works out the colour that painting a translucent colour over an opaque one gives, so that theme
// colours with alpha can be compared with grabbed pixels. The bottom's alpha is ignored and the
// result is opaque. With alpha 0.4, a channel of 200 over 50 gives 200 * 0.4 + 50 * 0.6 = 110.
QColor over(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF();
    // Rounded to the nearest value, since cutting off the fraction would make channels up to one
    // step too dark.
    const auto mix = [a](int t, int b) { return static_cast<int>(std::lround(t * a + b * (1 - a))); };
    return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()),
                  mix(top.blue(), bottom.blue()));
}

::testing::AssertionResult near(const QColor& actual, const QColor& expected, int tolerance = 2) {
    // The largest difference of one channel counts, not the sum, and alpha is left out. For (100,
    // 50, 20) against (102, 50, 23) it is 3, which the default tolerance of 2 refuses.
    const int d =
        std::max({std::abs(actual.red() - expected.red()), std::abs(actual.green() - expected.green()),
                  std::abs(actual.blue() - expected.blue())});
    if (d <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << actual.name().toStdString() << " is not " << expected.name().toStdString();
}

// A sheet: rows of a caption and the element in its states.
class Sheet {
public:
    // The root fills its own background, so the 20 px margin shows the plain theme surface that
    // the pixel checks compare with.
    Sheet() {
        root.setAutoFillBackground(true);
        grid = new QGridLayout(&root);
        grid->setContentsMargins(20, 20, 20, 20);
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(14);
    }

    // Starts a new row and returns its layout, which already ends in a stretch; add() relies on
    // that stretch being the last item.
    QHBoxLayout* row(const QString& caption) {
        auto* label = new ThemedLabel(caption, textStyle::body(11, 600), ColorRole::Text3, &root);
        // Read before anything is added, because adding the caption makes the grid grow and the
        // items would land one row lower. An empty grid already counts one row, so the first
        // caption goes to row 1 and row 0 stays empty.
        const int r = grid->rowCount();
        grid->addWidget(label, r, 0, Qt::AlignTop | Qt::AlignLeft);
        auto* items = new QHBoxLayout();
        items->setSpacing(12);
        // No alignment on the row, or wrapping texts lose their height for width; a stretch at the
        // end keeps the items on the left.
        grid->addLayout(items, r, 1);
        items->addStretch(1);
        return items;
    }

    // A widget with a small caption under it.
    template <class W> W* add(QHBoxLayout* row, W* widget, const QString& state) {
        // The cell holds the widget and its caption together, so the row lays them out as one
        // item. The widget is returned with its own type, which lets a caller go on configuring it
        // in the same expression.
        auto* cell = new QWidget(&root);
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        // The height-for-width questions below are asked once, at this moment. Content whose
        // height depends on its width must therefore be in place before the widget is passed in.
        widget->setParent(cell);
        // Wrapping content gets its height for its width only without an alignment.
        column->addWidget(widget, 0, widget->hasHeightForWidth() ? Qt::Alignment() : Qt::AlignLeft);
        column->addWidget(new ThemedLabel(state, textStyle::body(9.5), ColorRole::Text3, cell), 0,
                          Qt::AlignLeft);
        // Inserts in front of the closing stretch. With two cells already there the count is 3, so
        // the new cell goes to index 2 and the stretch moves to 3.
        row->insertWidget(row->count() - 1, cell, 0,
                          widget->hasHeightForWidth() ? Qt::Alignment() : Qt::AlignTop);
        return widget;
    }

    // Applies the theme, gives the sheet its natural size, shows it and returns the grabbed
    // picture. The saved file is for looking at; the checks use the returned image.
    QImage render(const std::string& theme, const QString& file) {
        applyTheme(&root, theme);
        // The sheet's full size (adjustSize would keep a window within the screen and squeeze rows).
        root.layout()->activate();
        QSize size = root.sizeHint();
        if (root.layout()->hasHeightForWidth()) {
            // The size hint's height need not fit wrapping texts at the chosen width, so the
            // layout is asked for the height that this width needs.
            size.setHeight(root.layout()->totalHeightForWidth(size.width()));
        }
        root.resize(size);
        root.show();
        // Lets pending layout and paint events finish, so the grab shows the final positions.
        test::settle();
        QImage image = root.grab().toImage();
        image.save(galleryPath(file));
        return image;
    }

    // Translates a point inside a widget into the sheet's coordinates, which serve directly as
    // pixel positions in the grabbed image as long as one logical pixel is one image pixel. Use it
    // after render(), when the layout has placed the widgets.
    QPoint at(QWidget* widget, QPoint local) const { return widget->mapTo(&root, local); }

    // Owns every cell and, through the cells, the elements. The pointers returned by add() are
    // valid while the sheet lives.
    QWidget root;
    QGridLayout* grid;
};

// The common starting point for the split buttons. It is returned by value, so each variant
// changes its own copy and overrides only what differs.
SplitButtonSpec activateSpec() {
    SplitButtonSpec spec;
    spec.main = "Aktivovat";
    spec.mainTooltip = "Aktivovat — začne přijímat logovaný čas";
    spec.soloTooltip = "Aktivovat jen tento — pozastavit všechny ostatní aktivní";
    spec.height = 26;
    spec.mainPadding = 11;
    spec.soloWidth = 17;
    spec.fontPx = 10.5;
    return spec;
}

// The parameter is the theme's name. It selects the tokens and the applied theme, and it also
// starts the file names, so the two runs do not overwrite each other's pictures.
class Gallery : public ::testing::TestWithParam<std::string> {};

} // namespace

// Builds all rows first, renders once and then samples that single image. The widgets kept in
// variables are the ones needed later for focus or for pixel positions.
TEST_P(Gallery, Controls) {
    const std::string theme = GetParam();
    const ThemeTokens& t = themeTokens(theme);
    Sheet sheet;

    auto* sections = sheet.row("Section label");
    auto* active = sheet.add(sections, new SectionLabel("Aktivní · sbírá čas"), "with a trailing button");
    active->setFixedWidth(260);
    active->addTrailingWidget(new IconButton("refresh", "Obnovit názvy"));
    sheet.add(sections, new SectionLabel("Rozdělení nezalogovaného času"), "plain")->setFixedWidth(300);

    auto* icons = sheet.row("Icon button");
    sheet.add(icons, new IconButton("calendar", "Dny rozložení času (kalendář)"), "normal");
    auto* open =
        sheet.add(icons, new OpenRequestButton("T1", "https://brix", nullptr, "Otevřít"), "22 px, text3");
    open->setIconColorRole(ColorRole::Text3);
    sheet.add(icons, IconButton::withSign("✎", "Upravit celkový čas", 12), "sign");
    auto* editing = sheet.add(icons, IconButton::withSign("✎", "Upravit celkový čas", 12), "highlighted");
    editing->setHighlighted(true);
    auto* pause = sheet.add(icons, IconButton::withSign("❚❚", "Pozastavit", 10, 600), "45 x 26");
    pause->setFixedSize(45, 26);
    sheet.add(icons, new IconButton("bin", "Smazat"), "disabled")->setEnabled(false);

    auto* splits = sheet.row("Split button");
    // The empty arguments leave out the click callbacks, as nothing on the sheet is clicked.
    auto* accentSplit = sheet.add(splits, new SplitButton(activateSpec(), {}, {}), "accent");
    SplitButtonSpec play = activateSpec();
    play.main.clear();
    play.mainIcon = "play";
    play.mainWidth = 28;
    play.fontPx = 11;
    sheet.add(splits, new SplitButton(play, {}, {}), "icon");
    // Starts again from the base spec, so the icon settings of the variant above do not carry
    // over.
    SplitButtonSpec strip = activateSpec();
    strip.main = "▶";
    strip.height = 17;
    strip.mainWidth = 22;
    strip.soloWidth = 14;
    strip.fontPx = 9;
    strip.soloFontPx = 11;
    sheet.add(splits, new SplitButton(strip, {}, {}), "17 px");
    SplitButtonSpec muted = activateSpec();
    muted.tone = SplitButtonSpec::Tone::Muted;
    muted.mainPadding = 10;
    auto* mutedSplit = sheet.add(splits, new SplitButton(muted, {}, {}), "muted");
    sheet.add(splits, new SplitButton(activateSpec(), {}, {}), "disabled")->setEnabled(false);

    auto* switches = sheet.row("Switch");
    auto* on = sheet.add(switches, new Switch(true, {}, "on"), "md on");
    auto* off = sheet.add(switches, new Switch(false, {}, "off"), "md off");
    sheet.add(switches, new Switch(true, {}, "on", Switch::Size::Sm), "sm on");
    sheet.add(switches, new Switch(false, {}, "off", Switch::Size::Sm), "sm off");
    sheet.add(switches, new Switch(true, {}, "on"), "disabled")->setEnabled(false);
    // Focus is given further down, once the sheet is the active window; asking for it here, before
    // the sheet is shown, would be too early.
    auto* focused = sheet.add(switches, new Switch(false, {}, "focus"), "keyboard focus");

    auto* radios = sheet.row("Radio dot");
    auto* radioOn = sheet.add(radios, new RadioDot(true), "on");
    sheet.add(radios, new RadioDot(false), "off");
    sheet.add(radios, new RadioDot(true), "disabled")->setEnabled(false);

    auto* segments = sheet.row("Segmented choice");
    auto* themeChoice = sheet.add(
        segments, new SegmentedChoice({{"dark", "Tmavý"}, {"light", "Světlý"}}, "dark", {}), "first");
    sheet.add(segments, new SegmentedChoice({{"top", "Nahoře"}, {"bottom", "Dole"}}, "bottom", {}), "last");
    sheet.add(segments, new SegmentedChoice({{"a", "5m"}, {"b", "10m"}, {"c", "20m"}}, "b", {}), "middle");

    auto* buttons = sheet.row("Dialog buttons");
    sheet.add(buttons, new DialogButton(DialogButton::Kind::Secondary, "Zrušit"), "secondary");
    sheet.add(buttons, new DialogButton(DialogButton::Kind::AccentOutline, "Odeslat & Pokračovat"),
              "accent outline");
    auto* primary =
        sheet.add(buttons, new DialogButton(DialogButton::Kind::Primary, "Odeslat & Archivovat"), "primary");
    auto* chip = sheet.add(buttons, new DialogButton(DialogButton::Kind::Chip, "3 dní"), "chip");
    chip->setIconName("calendar");
    auto* busy = sheet.add(buttons, new DialogButton(DialogButton::Kind::Primary, "Aktualizuji…"), "busy");
    busy->setBusy(true, 0.5);
    sheet.add(buttons, new CloseButton(), "close");

    auto* cards = sheet.row("Attention card");
    AttentionCardSpec spec;
    spec.title = "Nejsi přihlášen(a)";
    spec.description = "Bez přihlášení přes Google se neloguje čas ani nejdou přidávat požadavky.";
    spec.error = "Přihlášení bylo zrušeno.";
    spec.actionLabel = "Přihlásit se";
    spec.actionTooltip = "Otevře přihlášení přes Google v prohlížeči";
    spec.action = [] {};
    // Cards sit in a column of a given width, as in the panel.
    const auto column = [](QWidget* content, int width) {
        // The holder has no parent yet; add() gives it one. Its layout is filled before it is
        // returned, so it can already answer whether its height depends on its width when add()
        // asks.
        auto* holder = new QWidget();
        holder->setFixedWidth(width);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        return holder;
    };
    auto* card = new AttentionCard(spec);
    sheet.add(cards, column(card, 420), "with error");
    // The second card reuses the title, description and action of the first, without the error and
    // with the busy state and label.
    spec.error.reset();
    spec.busy = true;
    spec.actionLabel = "Přihlašuji…";
    sheet.add(cards, column(new AttentionCard(spec), 380), "busy");

    auto* notes = sheet.row("Note field");
    sheet.add(notes, new NoteField(), "empty")->setFixedWidth(260);
    auto* filled = sheet.add(notes, new NoteField(), "filled");
    filled->setFixedWidth(260);
    filled->setNote("Oprava přihlášení a testy.\nDruhý řádek poznámky.");
    auto* sending = sheet.add(notes, new NoteField(), "submitting");
    sending->setFixedWidth(260);
    sending->setNote("Odesílá se…");
    sending->setSubmitting(true);

    auto* basics = sheet.row("Slider, number, scroll bar");
    auto* slider = sheet.add(basics, new QSlider(Qt::Horizontal), "slider");
    slider->setRange(0, 100);
    slider->setValue(35);
    slider->setFixedWidth(200);
    auto* number = sheet.add(basics, new QSpinBox(), "number field");
    number->setValue(20);
    auto* scroll = sheet.add(basics, new QScrollArea(), "scroll bar");
    auto* tall = new QWidget();
    // At 400 px the content is far taller than the 80 px area, which forces the vertical bar. Its
    // width of 140 leaves 20 px of the 160 for that bar, so the content need not scroll sideways.
    tall->setFixedSize(140, 400);
    scroll->setWidget(tall);
    scroll->setFixedSize(160, 80);
    scroll->setFrameShape(QFrame::NoFrame);

    auto* iconRow = sheet.row("Icons");
    // Takes the names from the icon set itself, so a newly added icon appears on the sheet without
    // a change here. The name also serves as the caption.
    for (const QString& name : iconNames()) {
        auto* button = sheet.add(iconRow, new IconButton(name, name), name);
        button->setIconColorRole(ColorRole::Text);
    }

    // Focus as if moved there with Tab, in an active window.
    sheet.root.show();
    // Keyboard focus takes effect in the active window, so the sheet is activated and settled
    // before setFocus(). The Tab reason matters as well: a widget can tell it from a mouse click
    // and draw its focus mark accordingly.
    QApplication::setActiveWindow(&sheet.root);
    test::settle();
    focused->setFocus(Qt::TabFocusReason);
    const QImage image = sheet.render(theme, QString::fromStdString(theme) + "-controls.png");
    ASSERT_FALSE(image.isNull());
    // Guards the pixel checks below: a collapsed layout stops the test here, before positions are
    // looked up in a picture that is too small.
    ASSERT_GT(image.width(), 400);
    ASSERT_GT(image.height(), 300);

    // Every button can be reached by the keyboard and is named for screen readers.
    for (QAbstractButton* button : sheet.root.findChildren<QAbstractButton*>()) {
        // The search goes through all levels and includes buttons inside composite elements as
        // well as disabled ones. The class name in the trace tells which kind failed, since the
        // loop itself has no other label.
        SCOPED_TRACE(button->metaObject()->className());
        EXPECT_EQ(button->focusPolicy(), Qt::StrongFocus);
        EXPECT_FALSE(button->accessibleName().isEmpty());
    }

    // Background, switch track on (accent) and off (border2 over the background).
    const QColor background = t.surfaceSolid;
    // The point (3, 3) lies inside the 20 px margin, where no element can cover the background.
    EXPECT_TRUE(near(image.pixelColor(sheet.at(&sheet.root, {3, 3})), background));
    // Each track is sampled at the end away from its knob. On a 42 px track the knob's centre is
    // 11 px from one end, so the switched-on track is read at x = 6 and the switched-off one at
    // its mirror point, 42 - 6 = 36.
    EXPECT_TRUE(near(image.pixelColor(sheet.at(on, {6, 11})), t.accent));
    EXPECT_TRUE(near(image.pixelColor(sheet.at(off, {36, 11})), over(t.border2, background)));
    // The knob is white: on the right when on, on the left when off.
    EXPECT_TRUE(near(image.pixelColor(sheet.at(on, {42 - 11, 11})), fixed::white()));
    EXPECT_TRUE(near(image.pixelColor(sheet.at(off, {11, 11})), fixed::white()));
    // Radio dot: the inner accent dot.
    EXPECT_TRUE(near(image.pixelColor(sheet.at(radioOn, {8, 8})), t.accent));
    // Segmented choice: the selected option is filled with the accent, the other is not.
    QWidget* selected = themeChoice->optionButton(0);
    // Samples 4 px from the edge at mid height, to stay clear of the text in the middle. The other
    // option is read at its far edge for the same reason.
    EXPECT_TRUE(near(image.pixelColor(sheet.at(selected, {4, selected->height() / 2})), t.accent));
    QWidget* other = themeChoice->optionButton(1);
    EXPECT_TRUE(
        near(image.pixelColor(sheet.at(other, {other->width() - 4, other->height() / 2})), background));
    // Primary button fill, split button tones.
    EXPECT_TRUE(near(image.pixelColor(sheet.at(primary, {4, primary->height() / 2})), t.accent));
    QWidget* accentMain = accentSplit->mainButton();
    // Near the right edge and the top, away from the label. The accent tone is translucent, so the
    // expected colour is its blend with the sheet's background.
    EXPECT_TRUE(near(image.pixelColor(sheet.at(accentMain, {accentMain->width() - 2, 4})),
                     over(t.accentDim, background)));
    QWidget* mutedMain = mutedSplit->mainButton();
    // The muted tone has no fill of its own, so the plain background is expected at the same spot.
    EXPECT_TRUE(near(image.pixelColor(sheet.at(mutedMain, {mutedMain->width() - 2, 4})), background));
    // The attention card's amber.
    EXPECT_TRUE(
        near(image.pixelColor(sheet.at(card, {card->width() / 2, 3})), over(fixed::amberFill(), background)));
}

// Shows the two ways a dialog can appear: over a view with a darkened backdrop, and bare as the
// whole content of its own window.
TEST_P(Gallery, Dialogs) {
    const std::string theme = GetParam();
    const ThemeTokens& t = themeTokens(theme);

    QWidget view;
    view.setAutoFillBackground(true);
    view.resize(640, 460);
    auto* behind =
        new ThemedLabel("Obsah okna pod dialogem", textStyle::body(16, 600), ColorRole::Text, &view);
    // Placed by hand, outside any layout, so that some content lies under the backdrop in the
    // picture.
    behind->move(20, 14);

    auto* frame = new DialogFrame(DialogMode::InView, 460, &view);
    // Created without a parent; adding it to the box's layout hands it over, and the same goes for
    // the body and the footer's buttons.
    auto* header = new DialogHeader();
    header->row()->addWidget(
        new ThemedLabel("Dokončit požadavek", textStyle::body(13, 700), ColorRole::Text));
    header->row()->addStretch(1);
    frame->boxLayout()->addWidget(header);
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(15, 15, 15, 15);
    column->setSpacing(10);
    column->addWidget(new FieldCaption("Částka"));
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setValue(60);
    column->addWidget(slider);
    column->addWidget(new NoteField());
    auto* footer = new QHBoxLayout();
    footer->addStretch(1);
    footer->addWidget(new DialogButton(DialogButton::Kind::Secondary, "Zrušit"));
    footer->addWidget(new DialogButton(DialogButton::Kind::Primary, "Dokončit"));
    column->addLayout(footer);
    frame->boxLayout()->addWidget(body);
    frame->show();

    applyTheme(&view, theme);
    view.show();
    test::settle();
    const QImage image = view.grab().toImage();
    ASSERT_FALSE(image.isNull());
    image.save(galleryPath(QString::fromStdString(theme) + "-dialog-in-view.png"));
    // The backdrop darkens the view; the box is solid.
    EXPECT_TRUE(near(image.pixelColor(view.width() - 3, view.height() - 3),
                     over(fixed::backdrop(), t.surfaceSolid), 3));
    // This geometry is relative to the box's parent. Using it directly on the view's image relies
    // on that parent starting at the view's top left corner.
    const QRect box = frame->box()->geometry();
    EXPECT_EQ(box.width(), 460);
    // The body keeps a 15 px margin below its footer, so 4 px above the bottom edge there is plain
    // box surface without any control.
    EXPECT_TRUE(near(image.pixelColor(box.left() + 30, box.bottom() - 4), t.surfaceSolid));

    // The same dialog bare, in a window of its own.
    QWidget window;
    auto* windowColumn = new QVBoxLayout(&window);
    // Without margins the window is exactly as wide as the frame, which the width check at the end
    // depends on.
    windowColumn->setContentsMargins(0, 0, 0, 0);
    auto* bare = new DialogFrame(DialogMode::Bare, 420);
    auto* bareHeader = new DialogHeader();
    bareHeader->row()->addWidget(
        new ThemedLabel("Nová verze k dispozici", textStyle::body(13, 700), ColorRole::Text));
    bare->boxLayout()->addWidget(bareHeader);
    auto* text = new ThemedLabel("Je dostupná verze v2.3.0. Chceš ji nainstalovat a restartovat aplikaci?",
                                 textStyle::body(12), ColorRole::Text2);
    // With wrapping on, the label's height depends on its width, so the bare dialog is also tested
    // with text that can take several lines.
    text->setWordWrap(true);
    text->setContentsMargins(15, 12, 15, 12);
    bare->boxLayout()->addWidget(text);
    windowColumn->addWidget(bare);
    applyTheme(&window, theme);
    // Has to be set before the window is first shown, because the native window gets its alpha
    // channel when it is created. Parts that the frame leaves unpainted then stay transparent in
    // the picture.
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.resize(bare->sizeHint());
    window.show();
    test::settle();
    const QImage bareImage = window.grab().toImage();
    ASSERT_FALSE(bareImage.isNull());
    // The frame's 420 px must come through unchanged: an extra margin around a bare dialog would
    // make the image wider.
    EXPECT_EQ(bareImage.width(), 420);
    bareImage.save(galleryPath(QString::fromStdString(theme) + "-dialog-bare.png"));
}

// Paints five members, among them a paused one and one without time, and compares two segments
// with colours worked out by hand.
TEST_P(Gallery, DistributionBar) {
    const std::string theme = GetParam();
    const ThemeTokens& t = themeTokens(theme);
    QWidget view;
    view.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&view);
    column->setContentsMargins(15, 15, 15, 15);
    auto* bar = new DistributionBar(DistributionBar::RedistributePair{});
    column->addWidget(bar);
    view.resize(620, 140);

    LedgerState state;
    const auto add = [&state](const char* id, const char* status, double held) {
        Request r;
        r.id = id;
        r.tno = std::string("T12") + id;
        r.project = "Projekt";
        r.desc = "Popis";
        r.status = status;
        r.held = held;
        state.requests.push_back(r);
    };
    add("1", "active", 4200);
    add("2", "active", 2600);
    add("3", "paused", 1800);
    add("4", "paused", 0);
    add("5", "active", 400);
    // The total equals the sum of the members: 4200 + 2600 + 1800 + 0 + 400 = 9000. The segments
    // therefore fill the whole bar, and positions can be computed as simple shares of its width.
    bar->setState(state, 9000);
    applyTheme(&view, theme);
    view.show();
    test::settle();
    const QImage image = view.grab().toImage();
    ASSERT_FALSE(image.isNull());
    image.save(galleryPath(QString::fromStdString(theme) + "-distribution.png"));

    // barRect() is relative to the bar, while the image covers the view. The bar is a direct child
    // of the view, so adding its position is enough.
    const QRect barRect = bar->barRect().translated(bar->pos());
    // First member (active) in full green; third (paused) at 40 % over the trough.
    EXPECT_TRUE(near(image.pixelColor(barRect.left() + 20, barRect.top() + 4), requestColor(0)));
    // The third segment begins where the first two end, at 4200 + 2600 = 6800 of 9000. On a bar
    // 900 px wide that would be x = 680. The sample is taken 20 px further in, away from the
    // boundary.
    const double thirdStart = barRect.width() * (6800.0 / 9000.0);
    // The trough is translucent itself, so two blends are stacked: trough over surface, then the
    // faded segment over the result. Each of them rounds, and the wider tolerance of 3 leaves room
    // for that.
    const QColor trough = over(t.surface3, t.surfaceSolid);
    QColor faded = requestColor(2);
    faded.setAlphaF(0.4f);
    EXPECT_TRUE(near(image.pixelColor(barRect.left() + static_cast<int>(thirdStart) + 20, barRect.top() + 4),
                     over(faded, trough), 3));
    // Five members have four boundaries. The member with no time is 0 px wide but still counts, so
    // its two neighbours do not share a single divider.
    EXPECT_EQ(bar->dividers().size(), 4u);
}

// Runs each of the three tests once per theme. A further name here also has to be one that
// themeTokens() and applyTheme() accept.
INSTANTIATE_TEST_SUITE_P(Themes, Gallery, ::testing::Values("dark", "light"));
