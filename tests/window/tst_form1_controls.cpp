/*
 * Checks the window's controls as a user meets them: where they lie, which pixels they paint, how
 * labels follow their text, and how mouse, Tab and arrow keys move focus and selection. Painting
 * is tested by grabbing a widget or the client area and comparing single pixels or whole images.
 * Many tests show the group boxes directly instead of pressing a mode button, so the calculator's
 * mode is left alone. Each test creates its own Window, and what it selects or hides ends with it.
 */
#include <QAccessible>
#include <QApplication>
#include <QStyleOptionButton>
#include <QTest>

#include "test_app.h"

using calc::BandColour;
using calc::BandState;
using testing::Window;
using ui::TForm1;

namespace {

using testing::navy;
// Pixels are compared for exact equality with these colours, without any tolerance.
const QColor white(255, 255, 255);
const QColor shadow(128, 128, 128);

// The callers pass widget coordinates as image coordinates, which agree only while one widget unit
// is one pixel.
QColor pixel(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

// Where a widget lies in the client area.
QRect clientRect(TForm1& form, QWidget* w)
{
    // Adds up the offsets of all parents below the client area. RadioButton1 lies at 10, 20 inside
    // GroupBox1, which is at 10, 100, so it is reported at 20, 120. The widget must be a
    // descendant of the client area.
    return QRect(w->mapTo(form.clientArea(), QPoint(0, 0)), w->size());
}

// The controls whose place geometry() checks, one row each: the name it is
// known by, the control, and where it lies in the client area.
struct PlacedControl {
    const char* name;
    // A function and not a pointer to the control, because the table is built before any form
    // exists.
    QWidget* (*control)(TForm1&);
    QRect rect;
};
// Supplies the first two fields of a row from one name, so the name reported on failure cannot
// differ from the control measured. The lambda captures nothing and therefore converts to a plain
// function pointer.
#define PLACED(control) #control, [](TForm1& f) -> QWidget* { return f.control; }
const PlacedControl placedControls[] = {
    {PLACED(Image1), {0, 0, 587, 404}},
    {PLACED(Shape1), {8, 30, 113, 35}},
    // Liberation Serif is one pixel narrower than Times New Roman here: 108
    // and 91 where the original measures 109 and 92.
    {PLACED(Label1), {10, 32, 108, 31}},
    {PLACED(Label2), {140, 0, 327, 13}},
    {PLACED(Label3), {140, 15, 268, 13}},
    {PLACED(Label4), {140, 30, 406, 13}},
    {PLACED(Label5), {140, 45, 279, 13}},
    {PLACED(Label6), {140, 60, 274, 13}},
    {PLACED(Label9), {424, 376, 5, 22}},
    {PLACED(Label10), {440, 350, 91, 22}},
    {PLACED(GroupBox1), {10, 100, 105, 225}},
    {PLACED(GroupBox2), {125, 100, 105, 225}},
    {PLACED(GroupBox3), {240, 100, 105, 225}},
    {PLACED(GroupBox4), {355, 100, 105, 245}},
    {PLACED(GroupBox5), {470, 100, 105, 245}},
    {PLACED(Button1), {8, 344, 100, 25}},
    {PLACED(Button2), {120, 344, 100, 25}},
    {PLACED(Button4), {232, 344, 70, 25}},
    {PLACED(RadioButton1), {20, 120, 85, 15}},   // band 1 row 0
    {PLACED(RadioButton30), {250, 273, 85, 15}}, // band 3 row 9
    {PLACED(RadioButton36), {250, 307, 85, 15}}, // band 3 row 11
    {PLACED(RadioButton38), {480, 324, 85, 15}}, // band 5 row 12
};
#undef PLACED

// Shows the boxes without a mode button, leaving the calculator's state untouched. Choices hidden
// on their own, such as RadioButton35 and RadioButton36, stay hidden and must be shown separately.
void showAllGroups(TForm1& form)
{
    for (auto* box : {form.GroupBox1, form.GroupBox2, form.GroupBox3, form.GroupBox4, form.GroupBox5})
        box->show();
}

} // namespace

// Tests with several cases take them from the slot of the same name ending in _data.
class TestForm1Controls : public QObject {
    Q_OBJECT

private slots:
    // Empties the list after each row without judging it, so messages do not pile up for the next
    // one.
    void cleanup() { testing::recordedErrors().clear(); }

    // Positions and sizes in the client area. Label sizes follow their text in
    // the embedded fonts; the hint lines must come out exactly as on the
    // original desktop.
    void geometry_data()
    {
        // Only the index travels through the test data, so PlacedControl need not be known to Qt's
        // meta-type system.
        QTest::addColumn<int>("row");
        for (int row = 0; row < int(std::size(placedControls)); ++row)
            QTest::newRow(placedControls[row].name) << row;
    }
    void geometry()
    {
        QFETCH(int, row);
        Window w;
        TForm1& f = *w.form;
        const PlacedControl& placed = placedControls[row];
        // No mode has been pressed, so the group boxes are measured while hidden. Position and
        // size can be read regardless of visibility.
        QCOMPARE(clientRect(f, placed.control(f)), placed.rect);
    }

    void label8IsOneLineOfPlainText()
    {
        Window w;
        TForm1& f = *w.form;
        QCOMPARE(f.Label8->pos(), QPoint(140, 73));
        QCOMPARE(f.Label8->height(), 13);
        // Only the beginning and end of the text are fixed here. The width below is computed from
        // whatever the text is.
        QVERIFY(f.Label8->text().startsWith(QLatin1String("https://")));
        QVERIFY(f.Label8->text().endsWith(QLatin1String(".example")));
        // The text can be neither selected nor followed as a link, although it looks like one.
        QCOMPARE(f.Label8->textInteractionFlags(), Qt::NoTextInteraction);
        // Bold MS Sans Serif is drawn twice, one pixel apart: one pixel wider.
        QVERIFY(f.Label8->font().bold());
        QCOMPARE(f.Label8->width(), QFontMetrics(f.Label8->font()).horizontalAdvance(f.Label8->text()) + 1);
        qInfo("Label8 measures %d x %d", f.Label8->width(), f.Label8->height());
    }

    void labelResizesToItsTextKeepingLeftAndTop()
    {
        Window w;
        TForm1& f = *w.form;
        const QString result = QStringLiteral("4,7кОм ±5%");
        f.Label9->setCaption(result);
        // Storing the advance in an int drops its fraction, which is why the width may differ from
        // it by one pixel below.
        const int wide = QFontMetricsF(f.Label9->font()).horizontalAdvance(result);
        QCOMPARE(f.Label9->pos(), QPoint(424, 376));
        QVERIFY(qAbs(f.Label9->width() - wide) <= 1);
        QCOMPARE(f.Label9->height(), 22);
        qInfo("Label9 with \"%s\" measures %d x %d", qPrintable(result), f.Label9->width(), f.Label9->height());

        // A shorter text narrows the box and uncovers the picture again.
        f.Label9->setCaption(QStringLiteral("10Ом"));
        QVERIFY(f.Label9->width() < wide);
        // The label covers 424 up to 424 + width - 1, so this column lies just outside its right
        // edge.
        const int x = 424 + f.Label9->width() + 2;
        const QImage shot = testing::grabClient(f);
        // Image1 starts at 0, 0 of the client area, so the same coordinates address the screenshot
        // and the picture.
        QCOMPARE(pixel(shot, x, 380), f.Image1->picture()->bitmap().pixelColor(x, 380));

        f.Label9->setCaption(QString());
        // An empty caption keeps a small box of full line height instead of collapsing to nothing.
        // It is the size the geometry table gives for Label9 at the start.
        QCOMPARE(f.Label9->size(), QSize(5, 22));
    }

    // The result reaches a screen reader as a notification named after it,
    // which has no pixels of its own.
    void resultIsAnnouncedWithoutPixels()
    {
        Window w;
        TForm1& f = *w.form;
        // Taken while Label9 is still empty, so that it can be compared with the window after the
        // result has been cleared again.
        const QImage before = testing::grabClient(f);
        // The choice is written into the state and the handler is called directly. Real clicks
        // would move the focus and mark a radio button, and the two screenshots would then differ
        // for reasons that have nothing to do with the announcement.
        ApplyChoice(w.state, 1, BandColour::Brown);
        f.Button4Click(f.Button4);
        const auto announcers = f.Label9->findChildren<platform::TAnnouncer*>();
        // A single result must leave exactly one announcer under the label.
        QCOMPARE(announcers.size(), 1);
        QAccessibleInterface* notification = QAccessible::queryAccessibleInterface(announcers.first());
        QVERIFY(notification);
        QCOMPARE(notification->role(), QAccessible::Notification);
        QCOMPARE(notification->text(QAccessible::Name), f.Label9->caption());
        QVERIFY(!f.Label9->caption().isEmpty());
        // The announcer must be shown and yet have an empty size: present for assistive
        // technology, with no area to paint.
        QVERIFY(announcers.first()->isVisible());
        QVERIFY(announcers.first()->size().isEmpty());
        // Only Label9's own box has changed.
        f.Label9->setCaption(QString());
        QCOMPARE(testing::grabClient(f), before);
        // A label that shows no result carries no announcer.
        QVERIFY(f.Label1->findChildren<platform::TAnnouncer*>().isEmpty());
    }

    void headingFrameLeavesWhiteLineAroundLabel()
    {
        Window w;
        const QImage shot = testing::grabClient(*w.form);
        // Shape1 starts at 8, 30 and measures 113 by 35, so its far corner is 8 + 113 - 1 = 120
        // and 30 + 35 - 1 = 64. The white pixels checked are one step inside these corners.
        QCOMPARE(pixel(shot, 8, 30), navy);    // outline
        QCOMPARE(pixel(shot, 120, 64), navy);  // outline, far corner
        QCOMPARE(pixel(shot, 9, 31), white);   // the line between outline and label
        QCOMPARE(pixel(shot, 119, 63), white);
        QCOMPARE(pixel(shot, 10, 32), navy);   // Label1's own box
    }

    // The etched frame: shadow at y = 5, highlight at y = 6, the caption's
    // opaque run from x = 8 breaking it.
    void groupBoxFrameAndCaption()
    {
        Window w;
        TForm1& f = *w.form;
        showAllGroups(f);
        const QImage box = f.GroupBox4->grab().toImage();
        // The box is 105 by 245, so these are 104 and 244, the last column and row.
        const int right = f.GroupBox4->width() - 1;
        const int bottom = f.GroupBox4->height() - 1;
        // Three pixels from the right edge the top line is clear of both the caption and the
        // corner.
        QCOMPARE(pixel(box, right - 3, 5), shadow);
        QCOMPARE(pixel(box, right - 3, 6), white);
        QCOMPARE(pixel(box, right - 3, 4), navy);
        // The highlight is the shadow's rectangle moved one pixel right and down. On the left the
        // shadow is therefore the outer line, while on the right and at the bottom the highlight
        // is.
        QCOMPARE(pixel(box, 0, 100), shadow);
        QCOMPARE(pixel(box, 1, 100), white);
        QCOMPARE(pixel(box, right - 1, 100), shadow);
        QCOMPARE(pixel(box, right, 100), white);
        QCOMPARE(pixel(box, 50, bottom - 1), shadow);
        QCOMPARE(pixel(box, 50, bottom), white);
        // The last column of the frame before the caption interrupts it.
        QCOMPARE(pixel(box, 7, 5), shadow);
        QCOMPARE(pixel(box, 8, 5), navy); // the caption's run begins

        // Leading spaces belong to the run: the first letter starts two
        // spaces later, and the frame stays broken over the spaces.
        const QImage first = f.GroupBox1->grab().toImage();
        // Measured in the box's own font, so the test follows the font instead of assuming a
        // width.
        const int space = QFontMetrics(f.GroupBox1->font()).horizontalAdvance(QLatin1Char(' '));
        // Covers rows 0 to 12, the frame's rows 5 and 6 among them. A stroke of a letter or a
        // piece of frame inside the two spaces would fail here.
        for (int x = 8; x < 8 + 2 * space; ++x) {
            for (int y = 0; y < 13; ++y)
                QCOMPARE(pixel(first, x, y), navy);
        }
    }

    void choicesFillTheirRowWithTheirColour_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("ground");
        // Tells which text colour to look for: white if true, otherwise black.
        QTest::addColumn<bool>("whiteText");
        QTest::newRow("band 1 orange is olive") << "RadioButton8" << QColor(128, 128, 0) << false;
        QTest::newRow("band 2 blue is navy") << "RadioButton17" << navy << true;
        QTest::newRow("band 3 silver is navy, white text") << "RadioButton35" << navy << true;
        QTest::newRow("band 4 silver is light grey") << "RadioButton31" << QColor(192, 192, 192) << false;
        QTest::newRow("band 5 gold is the tooltip ground") << "RadioButton34" << QColor(255, 255, 225) << false;
        QTest::newRow("band 4 no band is navy") << "RadioButton37" << navy << true;
        QTest::newRow("band 1 green is lime") << "RadioButton10" << QColor(0, 255, 0) << false;
    }
    void choicesFillTheirRowWithTheirColour()
    {
        QFETCH(QString, name);
        QFETCH(QColor, ground);
        QFETCH(bool, whiteText);
        Window w;
        TForm1& f = *w.form;
        showAllGroups(f);
        // Showing the group box does not show this choice, which is hidden on its own.
        f.RadioButton35->show();
        platform::TRadioButton* choice = testing::choiceNamed(f, name);
        QVERIFY2(choice, qPrintable(name));
        const QImage img = choice->grab().toImage();
        QCOMPARE(img.size(), QSize(85, 15));
        // Column 84 is the last of 85. Checked at the top, bottom and middle, it shows that the
        // colour fills the whole row and not just the area behind the caption.
        QCOMPARE(pixel(img, 84, 0), ground);
        QCOMPARE(pixel(img, 84, 14), ground);
        QCOMPARE(pixel(img, 84, 7), ground);

        // The caption is drawn in the text colour; the circle stays white.
        bool textSeen = false;
        const QColor text = whiteText ? white : QColor(0, 0, 0);
        // Starts at 20 to stay to the right of the circle, whose own white or black could be
        // mistaken for text. One pixel in the pure text colour is enough, since smoothed edges
        // have mixed colours.
        for (int x = 20; x < 80 && !textSeen; ++x) {
            for (int y = 0; y < 15 && !textSeen; ++y)
                textSeen = pixel(img, x, y) == text;
        }
        QVERIFY(textSeen);
        // The style is asked where it puts the circle, so the test does not depend on a fixed
        // position.
        QStyleOptionButton option;
        option.initFrom(choice);
        const QRect circle = choice->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, choice);
        QCOMPARE(pixel(img, circle.center().x(), circle.center().y()), white);
        choice->setChecked(true);
        const QImage selected = choice->grab().toImage();
        // Selecting puts a black dot in the centre, while the row's ground must stay as it was.
        QCOMPARE(pixel(selected, circle.center().x(), circle.center().y()), QColor(0, 0, 0));
        QCOMPARE(pixel(selected, 84, 7), ground);
    }

    void focusStartsOnButton1AndTabCyclesTheButtons()
    {
        Window w;
        TForm1& f = *w.form;
        QCOMPARE(QApplication::focusWidget(), f.Button1);
        // Nothing is selected yet, so no choice is a Tab stop and the three buttons form the whole
        // cycle. The repeated Button2 shows that it goes round again.
        const QList<QWidget*> cycle = {f.Button2, f.Button4, f.Button1, f.Button2};
        for (QWidget* next : cycle) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // Shift is sent along with Backtab, as a keyboard does for Shift+Tab.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), f.Button1);
    }

    // Depth first in the window's order GroupBox5, 2, 3, 1, 4, then the
    // buttons; a choice is a stop only while selected, a hidden one never.
    void tabVisitsSelectedChoicesAtTheirGroupsPlace()
    {
        Window w;
        TForm1& f = *w.form;
        showAllGroups(f);
        f.RadioButton9->setChecked(true);  // band 1
        f.RadioButton21->setChecked(true); // band 2
        f.RadioButton45->setChecked(true); // band 5
        // Selected but never shown, so it must not become a stop although its group box is
        // visible.
        f.RadioButton36->setChecked(true); // band 3 Gold, hidden
        // From Button4 the order wraps to GroupBox5, then 2, then 1. GroupBox3 is passed because
        // its selected choice is hidden, GroupBox4 because nothing in it is selected.
        const QList<QWidget*> forward = {f.Button2, f.Button4, f.RadioButton45, f.RadioButton21,
                                         f.RadioButton9, f.Button1, f.Button2};
        f.Button1->setFocus();
        for (QWidget* next : forward) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // RadioButton45 stays selected but disappears with its box, so Tab from Button4 now goes
        // directly to band 2, and Shift+Tab returns the same way.
        f.GroupBox5->hide();
        f.Button4->setFocus();
        QTest::keyClick(f.Button4, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.RadioButton21);
        QTest::keyClick(f.RadioButton21, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), f.Button4);
    }

    // The arrows walk the group in its tab order, wrapping, and select each
    // choice they reach, raising its click once.
    void arrowsWalkAGroupInItsTabOrder_data()
    {
        // Whether band 3 also offers its last two choices, which lengthens the walk from ten to
        // twelve.
        QTest::addColumn<bool>("silverAndGold");
        QTest::addColumn<QStringList>("walk");
        QTest::newRow("band 2") << false
            << QStringList{"RadioButton3", "RadioButton4", "RadioButton15", "RadioButton16", "RadioButton17",
                           "RadioButton18", "RadioButton19", "RadioButton20", "RadioButton21", "RadioButton22"};
        QTest::newRow("band 3 without silver and gold") << false
            << QStringList{"RadioButton5", "RadioButton6", "RadioButton23", "RadioButton24", "RadioButton25",
                           "RadioButton26", "RadioButton27", "RadioButton28", "RadioButton29", "RadioButton30"};
        QTest::newRow("band 3 with silver and gold") << true
            << QStringList{"RadioButton5", "RadioButton6", "RadioButton23", "RadioButton24", "RadioButton25",
                           "RadioButton26", "RadioButton27", "RadioButton28", "RadioButton29", "RadioButton30",
                           "RadioButton35", "RadioButton36"};
    }
    void arrowsWalkAGroupInItsTabOrder()
    {
        QFETCH(bool, silverAndGold);
        QFETCH(QStringList, walk);
        Window w;
        TForm1& f = *w.form;
        showAllGroups(f);
        f.RadioButton35->setVisible(silverAndGold);
        f.RadioButton36->setVisible(silverAndGold);

        platform::TRadioButton* first = testing::choiceNamed(f, walk.first());
        // Clicked before the counter is connected, so this first selection is not counted.
        testing::click(first);
        QCOMPARE(QApplication::focusWidget(), first);
        int clicks = 0;
        // The signal comes both when a choice is selected and when it is deselected. Adding the
        // flag counts only the selections.
        for (const QString& name : walk)
            connect(testing::choiceNamed(f, name), &QAbstractButton::toggled, this, [&](bool on) { clicks += on; });
        // Down and Right alternate, because both must move forward. The index is taken modulo the
        // length, so the last step expects the first choice again.
        for (int i = 1; i <= walk.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), i % 2 ? Qt::Key_Down : Qt::Key_Right);
            auto* now = qobject_cast<QRadioButton*>(QApplication::focusWidget());
            QVERIFY(now && now->isChecked());
            QCOMPARE(now, static_cast<QRadioButton*>(testing::choiceNamed(f, walk[i % walk.size()])));
        }
        QCOMPARE(clicks, walk.size()); // the last step wrapped onto the first again
        // The focus is on the first choice here, so one step back has to wrap to the last, and the
        // next goes to the one before it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), testing::choiceNamed(f, walk.last()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), testing::choiceNamed(f, walk[walk.size() - 2]));
    }

    // Among the window's own controls the arrows reach the shown group boxes
    // themselves, in the window's order GroupBox5, 2, 3, 1, 4, Button1, 2, 4,
    // and select nothing: a group box holds the focus rather than handing it
    // to a choice.
    void arrowsMoveAmongTheWindowsSiblings_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("start");
        // Pairs in a flat list: an even index holds the key and the following one the control
        // expected to have the focus.
        QTest::addColumn<QStringList>("walk"); // key, then the control it focuses
        QTest::newRow("no bands: hidden group boxes are skipped") << "" << "Button1"
            << QStringList{"Right", "Button2", "Down", "Button4", "Right", "Button1", "Left", "Button4"};
        QTest::newRow("4 bands, backwards from Button1") << "4" << "Button1"
            << QStringList{"Left", "GroupBox4", "Left", "GroupBox1", "Up", "GroupBox3", "Left", "GroupBox2",
                           "Left", "Button4", "Left", "Button2"};
        QTest::newRow("4 bands, forwards wrapping past hidden GroupBox5") << "4" << "Button4"
            << QStringList{"Right", "GroupBox2", "Down", "GroupBox3", "Right", "GroupBox1", "Right", "GroupBox4",
                           "Right", "Button1"};
        // Turns round at Button4, so the step between it and GroupBox5 is tested in both
        // directions.
        QTest::newRow("5 bands, both ways") << "5" << "Button1"
            << QStringList{"Left", "GroupBox4", "Left", "GroupBox1", "Left", "GroupBox3", "Left", "GroupBox2",
                           "Left", "GroupBox5", "Left", "Button4", "Right", "GroupBox5", "Down", "GroupBox2"};
    }
    void arrowsMoveAmongTheWindowsSiblings()
    {
        QFETCH(QString, mode);
        QFETCH(QString, start);
        QFETCH(QStringList, walk);
        Window w;
        TForm1& f = *w.form;
        // Uses the real mode buttons, since they decide whether GroupBox5 is shown. An empty mode
        // leaves all group boxes hidden.
        if (mode == "4")
            testing::click(f.Button1);
        else if (mode == "5")
            testing::click(f.Button2);
        // Ties the names used in the rows to this window's controls. A control added to a walk
        // must be listed here too, otherwise named returns null.
        const std::pair<const char*, QWidget*> controls[] = {
            {"GroupBox1", f.GroupBox1}, {"GroupBox2", f.GroupBox2}, {"GroupBox3", f.GroupBox3},
            {"GroupBox4", f.GroupBox4}, {"GroupBox5", f.GroupBox5}, {"Button1", f.Button1},
            {"Button2", f.Button2},     {"Button4", f.Button4},
        };
        auto named = [&](const QString& name) -> QWidget* {
            for (const auto& [n, control] : controls) {
                if (name == QLatin1String(n))
                    return control;
            }
            return nullptr;
        };
        // Parallel to keyNames: the two lists must keep the same order, because a name's index
        // selects the key.
        const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
        const QStringList keyNames = {"Left", "Right", "Up", "Down"};

        // A mode click has moved the focus to its button, so the starting point is set explicitly.
        named(start)->setFocus();
        // A copy taken after the mode press, so that only changes caused by the arrow keys would
        // show.
        const BandState before = w.state;
        for (qsizetype i = 0; i + 1 < walk.size(); i += 2) {
            QTest::keyClick(QApplication::focusWidget(), keys[keyNames.indexOf(walk[i])]);
            QCOMPARE(QApplication::focusWidget(), named(walk[i + 1]));
        }
        // Moving the focus clicks no button and selects no choice.
        QCOMPARE(w.state.FourBands, before.FourBands);
        QCOMPARE(w.state.Digit1, before.Digit1);
        QCOMPARE(w.state.Tolerance4, before.Tolerance4);
        // The search goes through all levels below the client area, so choices in hidden group
        // boxes are included.
        for (auto* choice : f.clientArea()->findChildren<QRadioButton*>())
            QVERIFY2(!choice->isChecked(), qPrintable(choice->text()));
    }

    // The classic group box draws no focus mark: focused, it looks the same.
    void focusedGroupBoxLooksUnfocused()
    {
        Window w;
        TForm1& f = *w.form;
        testing::click(f.Button1);
        // The focus is still on Button1 here, so this is the look without focus.
        const QImage unfocused = f.GroupBox4->grab().toImage();
        QTest::keyClick(f.Button1, Qt::Key_Left);
        // Ensures that the arrow really reached the box, as otherwise the comparison would hold
        // trivially.
        QVERIFY(f.GroupBox4->hasFocus());
        QCOMPARE(f.GroupBox4->grab().toImage(), unfocused);
    }

    void clickAnywhereInTheRectangleSelects()
    {
        Window w;
        TForm1& f = *w.form;
        showAllGroups(f);
        // The choice is 85 by 15, so this point is close to its lower right corner, far from the
        // circle and the text.
        testing::click(f.RadioButton17, QPoint(83, 13)); // right of the short caption "Синий"
        QVERIFY(f.RadioButton17->isChecked());
        QCOMPARE(w.state.Digit2, std::string("6"));
    }

    // Exclusive within a group, hidden members included; other groups keep
    // theirs; a hidden selected choice shows as selected again.
    void selectionRules()
    {
        Window w;
        TForm1& f = *w.form;
        showAllGroups(f);
        // Shown separately, because a click needs a visible choice and the group box does not
        // bring this one with it.
        f.RadioButton35->show();
        testing::click(f.RadioButton35); // band 3 Silver
        testing::click(f.RadioButton2);  // band 1 Brown
        // Hiding a selected choice must not deselect it.
        f.RadioButton35->hide();
        QVERIFY(f.RadioButton35->isChecked());
        testing::click(f.RadioButton6); // band 3 Brown deselects the hidden Silver
        QVERIFY(!f.RadioButton35->isChecked());
        // The clicks in band 3 must leave the selection of band 1 alone.
        QVERIFY(f.RadioButton2->isChecked());

        testing::click(f.RadioButton37); // band 4 NoBand
        // Both the choice and its box are hidden and shown again, as happens when modes change,
        // and the selection must outlast both.
        f.RadioButton37->hide();
        f.GroupBox4->hide();
        f.GroupBox4->show();
        f.RadioButton37->show();
        QVERIFY(f.RadioButton37->isChecked());
    }

    void clickingTheSelectedChoiceRaisesNothing()
    {
        Window w;
        TForm1& f = *w.form;
        showAllGroups(f);
        testing::click(f.RadioButton9);
        // A text that no choice writes. If the second click were reported as a new selection, the
        // handler would overwrite it.
        w.state.Digit1 = "sentinel";
        testing::click(f.RadioButton9);
        QCOMPARE(w.state.Digit1, std::string("sentinel"));
    }

    void pushButtonsClickOnMouseEnterAndSpace_data()
    {
        QTest::addColumn<int>("key");
        // 0 marks the mouse case and is tested as such below; the other rows carry a real key
        // code.
        QTest::newRow("mouse") << 0;
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void pushButtonsClickOnMouseEnterAndSpace()
    {
        QFETCH(int, key);
        Window w;
        TForm1& f = *w.form;
        // A key goes to the focused control, so the button takes the focus first.
        f.Button1->setFocus();
        if (key == 0)
            testing::click(f.Button1);
        else
            QTest::keyClick(f.Button1, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // The group box is hidden until a mode is chosen, so its appearance proves that the click
        // ran the whole handler.
        QVERIFY(w.state.FourBands);
        QVERIFY(f.GroupBox1->isVisible());
    }
};

// Supplies the program's entry point. The .moc file is included below because the Q_OBJECT class
// is declared in a source file and not in a header.
RESISTOR_TEST_MAIN(TestForm1Controls)
#include "tst_form1_controls.moc"
