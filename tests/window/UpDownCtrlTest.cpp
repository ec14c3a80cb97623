// The up-down control beside each numeric edit: stepping, clamping to its range, the arrow keys,
// and what it does with a text it cannot read.
#include "app/window/UpDownCtrl.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Tests the up-down control on a bare edit without the main window. The fixture joins the two and
// sets the range 0 to 218; the tests then step or set the position and read the result from the
// edit's text, which also supplies the number the next step starts from.
struct UpDownFixture
{
    // Declared first because edit and spin are created as its children; its destructor deletes
    // them.
    QWidget parent;
    QLineEdit* edit = new QLineEdit(&parent);
    CUpDownCtrl* spin = new CUpDownCtrl(&parent);

    UpDownFixture()
    {
        edit->setGeometry(30, 352, 42, 23);
        // The width must be set before SetBuddy, which takes it off the edit: 42 - 15 leaves 27,
        // and the control starts at 30 + 27 = 57.
        spin->resize(15, 23);
        spin->SetBuddy(edit);
        spin->SetRange(0, 218);
    }
};

TEST(UpDownCtrl, SitsAtTheBuddysRightEdgeAndNarrowsIt)
{
    UpDownFixture f;
    EXPECT_EQ(f.edit->geometry(), QRect(30, 352, 27, 23));
    EXPECT_EQ(f.spin->geometry(), QRect(57, 352, 15, 23));
}

TEST(UpDownCtrl, SetPosWritesPlainDigitsAndClampsIntoTheRange)
{
    UpDownFixture f;
    f.spin->SetPos(79);
    EXPECT_EQ(f.edit->text(), "79");
    f.spin->SetPos(5000);
    EXPECT_EQ(f.edit->text(), "218"); // no thousands separator either way
    f.spin->SetPos(-3);
    EXPECT_EQ(f.edit->text(), "0");
}

TEST(UpDownCtrl, ArrowButtonsAndKeysStepFromTheTypedNumberAndStopAtTheEnds)
{
    UpDownFixture f;
    f.spin->SetPos(217);
    QTest::mouseClick(f.spin->UpButton(), Qt::LeftButton);
    EXPECT_EQ(f.edit->text(), "218");
    QTest::mouseClick(f.spin->UpButton(), Qt::LeftButton);
    EXPECT_EQ(f.edit->text(), "218");

    // A number typed into the edit is where the next step starts.
    f.edit->setText("10");
    // The key goes to the edit, so the control has to pick up its buddy's arrow keys.
    QTest::keyClick(f.edit, Qt::Key_Down);
    EXPECT_EQ(f.edit->text(), "9");
    QTest::keyClick(f.edit, Qt::Key_Up);
    QTest::keyClick(f.edit, Qt::Key_Up);
    EXPECT_EQ(f.edit->text(), "11");

    f.spin->SetPos(0);
    QTest::mouseClick(f.spin->DownButton(), Qt::LeftButton);
    EXPECT_EQ(f.edit->text(), "0");
}

TEST(UpDownCtrl, UnreadableTextStepsFromTheLastPosition)
{
    UpDownFixture f;
    f.spin->SetPos(40);
    // Empty, too large for an int, and a number above 218: all three fall back to the last
    // position, 40, and step to 41.
    for (const char* text : {"", "99999999999", "300"}) {
        SCOPED_TRACE(text);
        f.edit->setText(QString::fromLatin1(text));
        f.spin->Step(+1);
        EXPECT_EQ(f.edit->text(), "41");
        // The step moved the position to 41, so the next text needs 40 restored.
        f.spin->SetPos(40);
    }
}

TEST(UpDownCtrl, EveryWriteReachesTheEditsTextChanged)
{
    UpDownFixture f;
    f.spin->SetPos(1);
    // Created after the first SetPos so that write is not counted.
    QSignalSpy changes(f.edit, &QLineEdit::textChanged);
    f.spin->Step(+1);
    f.spin->SetPos(7);
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(0).at(0).toString(), "2");
    EXPECT_EQ(changes.at(1).at(0).toString(), "7");
}

TEST(UpDownCtrl, DisabledControlDoesNotStep)
{
    UpDownFixture f;
    f.spin->SetPos(5);
    f.spin->setEnabled(false);
    // Called directly, so the refusal comes from Step itself and not from a disabled button.
    f.spin->Step(+1);
    EXPECT_EQ(f.edit->text(), "5");
}

} // namespace
