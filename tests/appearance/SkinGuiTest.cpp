// Loading skins with their fall-backs, painting and hit-testing the main
// window's face, and the two shipped skins.

#include "appearance/SkinFace.h"

#include "core/GlobalUnit.h"
#include "appearance/MyDigitsPanel.h"
#include "appearance/MyScrollLabel.h"
#include "SkinFixture.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Points the application path at a temporary folder for each test and restores the old one
// afterwards, so skins looked up by name resolve to Skins/<name>/ folders the test wrote.
class SkinLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedAppPath_ = AppPath();
        SetAppPath(dir_.Path());
    }
    void TearDown() override { SetAppPath(savedAppPath_); }

    std::string Folder(const std::string &name) const { return dir_ / ("Skins/" + name + "/"); }
    // Writes a tiny skin with the given overrides into Skins/<name>/ and returns that folder path,
    // ending in '/'.
    std::string Write(const std::string &name, const TTinySkin &skin = {})
    {
        WriteTinySkin(Folder(name), skin);
        return Folder(name);
    }
    static QColor At(const QImage &image, int x, int y) { return QColor(image.pixel(x, y)); }

    TempDir dir_;

private:
    std::string savedAppPath_;
};

TEST_F(SkinLoadTest, LoadsBmpAndPngFaces)
{
    for (bool png : {false, true}) {
        TSkin skin;
        // The expected sizes and colours are those WriteTinySkin writes when not overridden, and
        // they must come out the same from either image format.
        ASSERT_TRUE(skin.LoadSkin(Write(png ? "png" : "bmp", {.Png = png}))) << png;
        EXPECT_EQ(skin.MainFace().size(), QSize(40, 20));
        EXPECT_EQ(At(skin.MainFace(), 5, 5), QColor(100, 100, 100));
        EXPECT_EQ(At(skin.MainFaceDown(), 5, 5), QColor(200, 0, 0));
        EXPECT_EQ(skin.ListFace().size(), QSize(30, 30));
        EXPECT_EQ(At(skin.AddFace(), 1, 1), QColor(Qt::green));
    }
}

// Each case writes a fresh skin with its own main colour and a blue pressed face, breaks one file,
// and expects the load to fail. The pressed face must still be the first skin's red, so nothing of
// the failed load is taken over. A file that is present but unreadable fails the load even where a
// missing one is accepted, such as the add face.
TEST_F(SkinLoadTest, ABrokenSkinFailsAndLeavesTheSkinInEffectWhole)
{
    const struct {
        const char *what;
        std::function<void(const std::string &folder)> breakIt;
    } cases[] = {
        {"no skin.ini", [](const std::string &f) { fs::remove(f + "skin.ini"); }},
        {"no main face", [](const std::string &f) { fs::remove(f + "main.bmp"); }},
        {"no list face", [](const std::string &f) { fs::remove(f + "playlist.bmp"); }},
        {"corrupt main face", [](const std::string &f) { WriteFileBytes(f + "main.bmp", "BM not really"); }},
        {"corrupt list face", [](const std::string &f) { WriteFileBytes(f + "playlist.bmp", ""); }},
        {"corrupt pressed face", [](const std::string &f) { WriteFileBytes(f + "main_down.bmp", "garbage"); }},
        {"corrupt add face", [](const std::string &f) { WriteFileBytes(f + "add.bmp", "garbage"); }},
        {"corrupt digit strip", [](const std::string &f) { WriteFileBytes(f + "nums.bmp", "garbage"); }},
        {"main face is a folder", [](const std::string &f) { fs::remove(f + "main.bmp"); fs::create_directory(f + "main.bmp"); }},
        {"no folder", [](const std::string &f) { fs::remove_all(f); }},
    };
    TSkin skin;
    // The good skin overrides only the main colour, so its pressed face keeps the red checked
    // after every failed load.
    ASSERT_TRUE(skin.LoadSkin(Write("good", {.Main = QColor(10, 20, 30)})));
    for (const auto &c : cases) {
        const std::string folder = Write("broken", {.Main = QColor(200, 200, 200), .Pressed = Qt::blue});
        c.breakIt(folder);
        EXPECT_FALSE(skin.LoadSkin(folder)) << c.what;
        EXPECT_EQ(At(skin.MainFace(), 5, 5), QColor(10, 20, 30)) << c.what;
        EXPECT_EQ(At(skin.MainFaceDown(), 5, 5), QColor(200, 0, 0)) << c.what;
        // Removing the broken folder lets the next case write a complete one under the same name.
        fs::remove_all(folder);
    }
}

TEST_F(SkinLoadTest, ApplySkinFallsBackToTheDefaultSkin)
{
    Write("default", {.Main = QColor(1, 2, 3)});
    Write("nice", {.Main = QColor(4, 5, 6)});
    // A skin without a list face, which LoadSkin rejects, is used to trigger the fall-back.
    fs::remove(Write("nolist") + "playlist.bmp");

    TSkin skin;
    EXPECT_TRUE(skin.ApplySkin("nice"));
    EXPECT_EQ(skin.SkinName(), "nice");
    EXPECT_EQ(At(skin.MainFace(), 5, 5), QColor(4, 5, 6));

    // When the named skin fails to load, ApplySkin loads the default skin instead, reports success
    // and sets the name to 'Default'.
    EXPECT_TRUE(skin.ApplySkin("nolist"));
    EXPECT_EQ(skin.SkinName(), "Default");
    EXPECT_EQ(At(skin.MainFace(), 5, 5), QColor(1, 2, 3));

    // A folder that does not exist takes the same fall-back path.
    EXPECT_TRUE(skin.ApplySkin("missing"));
    EXPECT_EQ(skin.SkinName(), "Default");

    // Without a default skin the fall-back fails too; the name is still "Default".
    fs::remove_all(Folder("default"));
    EXPECT_FALSE(skin.ApplySkin("nolist"));
    EXPECT_EQ(skin.SkinName(), "Default");
    EXPECT_EQ(At(skin.MainFace(), 5, 5), QColor(1, 2, 3)); // what was loaded stays
}

TEST_F(SkinLoadTest, MissingOptionalPiecesKeepOrCopyWhatTheRulesSay)
{
    TSkin skin;
    // The first skin sets two window options and a 24x4 digit strip that the second skin lacks, so
    // the checks after the second load show what stays.
    const std::string first = Write("first", {.SkinKeys = "MoveResizeStyle=2\r\nLockPlayListForm=1\r\n"});
    SaveImage(Solid(24, 4, Qt::magenta), first + "nums.bmp");
    ASSERT_TRUE(skin.LoadSkin(first));
    EXPECT_EQ(skin.MoveResizeStyle(), 2);
    EXPECT_TRUE(skin.LockPlayListForm());

    const std::string second = Write("second", {.Main = QColor(50, 60, 70)});
    fs::remove(second + "main_down.bmp");
    fs::remove(second + "add.bmp");
    ASSERT_TRUE(skin.LoadSkin(second));
    // No pressed face: a copy of the main face, so pressing shows no change.
    EXPECT_EQ(skin.MainFaceDown(), skin.MainFace());
    // No add face, digit strip or window options: the previous ones stay.
    EXPECT_EQ(At(skin.AddFace(), 1, 1), QColor(Qt::green));
    EXPECT_EQ(skin.ElapsedDigits().size(), QSize(24, 4));
    EXPECT_EQ(skin.MoveResizeStyle(), 2);
    EXPECT_TRUE(skin.LockPlayListForm());
}

TEST_F(SkinLoadTest, TreeIconsComeFromTheSkinTheDefaultSkinOrTheTreeItself)
{
    Write("default");
    WriteIcon(Folder("default") + "group.ico", Qt::red);
    const std::string folder = Write("icons", {.SkinKeys = "Radio_Icon=my radio.ico\r\n"});
    WriteIcon(folder + "my radio.ico", Qt::green);
    WriteIcon(folder + "10.ico", Qt::yellow);
    WriteIcon(folder + "12.ico", Qt::cyan);
    WriteFileBytes(folder + "tv.ico", "not an icon");

    TSkin skin;
    // Taken before any load, this is the built-in icon at index 4. It is used to show that an
    // unreadable icon file leaves the built-in icon at that index.
    const QImage builtInTv = skin.TreeIcons().at(4);
    ASSERT_TRUE(skin.LoadSkin(folder));
    // No icon 11 anywhere: the list ends after 10, and 12 is never reached.
    ASSERT_EQ(skin.TreeIcons().size(), 11u);
    // Every icon in the list comes out 16x16, whichever skin it came from.
    for (const QImage &icon : skin.TreeIcons())
        EXPECT_EQ(icon.size(), QSize(16, 16));
    // Index 0 is taken from the file named by Radio_Icon, index 1 from the default skin's
    // group.ico, and index 10 from the skin's numbered 10.ico.
    EXPECT_EQ(At(skin.TreeIcons()[0], 8, 8), QColor(Qt::green));
    EXPECT_EQ(At(skin.TreeIcons()[1], 8, 8), QColor(Qt::red)); // from the default skin
    EXPECT_EQ(skin.TreeIcons()[4], builtInTv);                  // unreadable: the tree's own icon
    EXPECT_EQ(At(skin.TreeIcons()[10], 8, 8), QColor(Qt::yellow));

    // With 11.ico in the default skin the list bridges the gap.
    WriteIcon(Folder("default") + "11.ico", Qt::blue);
    ASSERT_TRUE(skin.LoadSkin(folder));
    // With 11.ico found in the default skin, the scan goes on to the skin's 12.ico, giving 13
    // entries.
    ASSERT_EQ(skin.TreeIcons().size(), 13u);
    EXPECT_EQ(At(skin.TreeIcons()[11], 8, 8), QColor(Qt::blue));
    EXPECT_EQ(At(skin.TreeIcons()[12], 8, 8), QColor(Qt::cyan));

    // A skin without icons keeps the icons in effect at every index.
    fs::remove(Folder("default") + "11.ico");
    // The plain skin has no icons, so the list keeps its length and the icons loaded from the
    // earlier skin.
    ASSERT_TRUE(skin.LoadSkin(Write("plain")));
    ASSERT_EQ(skin.TreeIcons().size(), 13u);
    EXPECT_EQ(At(skin.TreeIcons()[0], 8, 8), QColor(Qt::green));
    EXPECT_EQ(At(skin.TreeIcons()[12], 8, 8), QColor(Qt::cyan));
}

// Skin a has frames 1..8 and skin b only 1 and 3. After b, exactly two blue frames remain. The old
// frames are dropped rather than merged by index, and the missing 2 does not end the scan, unlike
// the numbered tree icons.
TEST_F(SkinLoadTest, SwitchingTwiceLeavesExactlyTheSecondSkinsTrayFrames)
{
    const std::string a = Write("a");
    for (int n = 1; n <= 8; ++n)
        WriteIcon(a + std::to_string(n) + ".ico", Qt::red);
    const std::string b = Write("b");
    WriteIcon(b + "1.ico", Qt::blue);
    WriteIcon(b + "3.ico", Qt::blue);

    TSkin skin;
    ASSERT_TRUE(skin.LoadSkin(a));
    EXPECT_EQ(skin.TrayFrames().size(), 8u);
    ASSERT_TRUE(skin.LoadSkin(b));
    ASSERT_EQ(skin.TrayFrames().size(), 2u);
    for (const QImage &frame : skin.TrayFrames())
        EXPECT_EQ(At(frame, 8, 8), QColor(Qt::blue));
}

// The tiny face's corners are mask-coloured and lie outside the kept rectangle, so they are cut.
// Mask pixels inside the kept rectangle and ordinary pixels next to a corner stay.
TEST_F(SkinLoadTest, MainOutlineIsCutByTheMaskColourOutsideTheKeptRectangle)
{
    TSkin skin;
    ASSERT_TRUE(skin.LoadSkin(Write("a")));
    const QRegion outline = skin.MainOutline();
    for (auto [x, y] : {std::pair{0, 0}, {39, 0}, {0, 19}, {39, 19}})
        EXPECT_FALSE(outline.contains(QPoint(x, y))) << x << "," << y;
    EXPECT_TRUE(outline.contains(QPoint(20, 10))); // mask pixel inside NotCropRegion
    EXPECT_TRUE(outline.contains(QPoint(1, 0)));

    // Without a mask colour the window is a plain rectangle.
    const std::string plain = Write("plain");
    std::string ini = ReadFileBytes(plain + "skin.ini");
    // Overwriting the key's first five letters leaves the file readable but without a mask colour
    // entry.
    ini.replace(ini.find("ColorMask_MainForm"), 5, "XXXXX");
    WriteFileBytes(plain + "skin.ini", ini);
    ASSERT_TRUE(skin.LoadSkin(plain));
    EXPECT_EQ(skin.MainOutline(), QRegion(0, 0, 40, 20));
}

// ---- Painting the main face ------------------------------------------------

class MainFacePaintTest : public SkinLoadTest {
protected:
    // Loads skin a and makes one slider of each kind from it. Paint draws onto a black 40x20
    // image, so any pixel the face does not cover stays black.
    void SetUp() override
    {
        SkinLoadTest::SetUp();
        ASSERT_TRUE(skin_.LoadSkin(Write("a")));
        for (int k = 0; k < SliderCount; ++k)
            state_.Sliders[k] = skin_.MakeSlider(TSliderKind(k));
    }
    QImage Paint() const
    {
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        skin_.PaintMainFace(p, state_);
        return image;
    }
    TSkin skin_;
    TMainFaceState state_;
};

TEST_F(MainFacePaintTest, PressedSlotShowsThePressedFaceWhileThePointerIsInside)
{
    // (15,10) lies in the play slot, and (10,10) lies in no slot.
    EXPECT_EQ(skin_.HitMainSlot(15, 10), msPlay);
    EXPECT_EQ(skin_.HitMainSlot(10, 10), -1);
    state_.PressedSlot = msPlay;
    state_.PressedInside = true;
    QImage image = Paint();
    EXPECT_EQ(At(image, 15, 10), QColor(200, 0, 0));
    // Only the pressed slot shows the pressed face, and (9,10) just outside it keeps the main
    // face.
    EXPECT_EQ(At(image, 9, 10), QColor(100, 100, 100));
    state_.PressedInside = false;
    // Moving out of the slot while still pressed shows the normal face again.
    EXPECT_EQ(At(Paint(), 15, 10), QColor(100, 100, 100));
}

TEST_F(MainFacePaintTest, PlayingWithAPausablePlayerShowsThePlayButtonsToggledLooks)
{
    // PlayState 1 with CanPause makes the play slot use the toggled looks from the add face: green
    // normally and yellow when pressed. PlayState 3 returns to the main and pressed faces.
    state_.PlayState = 1;
    state_.CanPause = true;
    EXPECT_EQ(At(Paint(), 15, 10), QColor(Qt::green));
    state_.PressedSlot = msPlay;
    state_.PressedInside = true;
    EXPECT_EQ(At(Paint(), 15, 10), QColor(Qt::yellow));
    state_.PlayState = 3; // stopped: the plain looks again
    EXPECT_EQ(At(Paint(), 15, 10), QColor(200, 0, 0));
}

TEST_F(MainFacePaintTest, ThumbIsTransparentWhereTheAddFaceHasTheMaskColour)
{
    // Volume track 2,12-38,18, thumb 6 x 6 at its left end: 2,12-8,18.
    state_.Sliders[skVolume].SetFraction(0);
    QImage image = Paint();
    EXPECT_EQ(At(image, 2, 12), QColor(200, 0, 0)); // the thumb's mask pixel shows the filled track
    EXPECT_EQ(At(image, 3, 13), QColor(Qt::white));
    // The filled part of the track comes from the pressed face (volume: up to the thumb's right edge).
    state_.Sliders[skVolume].SetFraction(1);
    // Pressing at (35,15), on the thumb at the track's right end, gives the dragged look.
    state_.Sliders[skVolume].Press(35, 15);
    image = Paint();
    EXPECT_EQ(At(image, 35, 15), QColor(Qt::cyan)); // dragged look
    // (10,15) is inside the track to the left of the thumb, so it shows the pressed face. (10,11)
    // is just above the track and keeps the main face.
    EXPECT_EQ(At(image, 10, 15), QColor(200, 0, 0));
    EXPECT_EQ(At(image, 10, 11), QColor(100, 100, 100));
}

TEST_F(MainFacePaintTest, LabelsAndDigitDisplaysTakeTheirPlacesAndTheFace)
{
    // sClock places the clock digits, and the StateLabel section places the state label. The
    // values read back as centred alignment, scrolling on without automatic mode, and
    // bottom-to-top scrolling.
    const std::string folder = Write("placed", {.MainFormKeys = "sClock=5,6,25,16\r\n",
                                                .ExtraIni = "[StateLabel]\r\nBoundsRect=1,2,31,12\r\n"
                                                            "Alignment=1\r\nAutoScroll=2\r\nScrollMode=3\r\n"});
    SaveImage(Solid(24, 4, Qt::darkGreen), folder + "nums_clock.bmp");
    ASSERT_TRUE(skin_.LoadSkin(folder));

    TScrollLabel label;
    skin_.ApplyToLabel(&label, slState);
    // Bounds are given as left, top, right, bottom, so 1,2,31,12 is a 30x10 rectangle at (1,2).
    EXPECT_EQ(label.geometry(), QRect(1, 2, 30, 10));
    EXPECT_EQ(label.Alignment(), Qt::AlignHCenter);
    EXPECT_TRUE(label.Scroll());
    EXPECT_FALSE(label.ScrollAuto());
    EXPECT_EQ(label.ScrollMode(), smBottomToTop);
    // A placed label is made transparent over its own piece of the main face, which it uses as its
    // back bitmap.
    EXPECT_TRUE(label.Transparent());
    EXPECT_EQ(label.BackRect(), QRect(1, 2, 30, 10));
    EXPECT_EQ(label.BackBmp(), skin_.MainFace());

    TDigitsPanel clock, elapsed;
    // elapsed is shown first, so the test can see ApplyToDigits hide it when the skin gives it no
    // place.
    elapsed.show();
    skin_.ApplyToDigits(&clock, true);
    skin_.ApplyToDigits(&elapsed, false);
    EXPECT_FALSE(clock.isHidden());
    EXPECT_EQ(clock.geometry(), QRect(5, 6, 20, 10));
    EXPECT_EQ(clock.Digits().size(), QSize(24, 4));
    EXPECT_TRUE(elapsed.isHidden()); // no sElapsedTime in this skin
}

TEST_F(SkinLoadTest, RectanglesOutsideTheirFacesDrawOnlyTheirPartsInside)
{
    // Every rectangle here lies partly or wholly outside its face. Loading must still succeed, and
    // painting must draw only the part of each one that falls inside the face.
    const std::string folder = Write("wild");
    WriteFileBytes(folder + "skin.ini", "[Skin]\r\nColorMask_MainForm=255,0,255\r\nCropRegionType_MainForm=2\r\n"
                                        "NotCropRegion_MainForm=-100,-100,500,500\r\nColorMask_Add=255,0,255\r\n"
                                        "[MainForm]\r\nbMute=30,10,90,90\r\nbPlay=-20,-20,5,5\r\n"
                                        "sPlayState=35,15,80,80\r\nsSoundState=-5,-5,3,3\r\nStepNum=0\r\n"
                                        "[AddFace]\r\nbMute=35,5,100,100\r\nbMute_Down=-10,-10,5,5\r\n"
                                        "bPlay=0,0,1000,1000\r\nsReady=39,9,41,11\r\nbVolumeMove=30,0,90,5\r\n"
                                        "[VolumeBar]\r\nBoundsRect=-10,15,100,25\r\nOrientation=9\r\n");
    TSkin skin;
    ASSERT_TRUE(skin.LoadSkin(folder));
    // Neither StepNum 0 nor Orientation 9 is taken as written, and the volume step reads back as
    // 2.
    EXPECT_EQ(skin.Ini().VolumeStep(), 2);
    // The kept rectangle covers the face: nothing is cut, not even the mask corners.
    EXPECT_EQ(skin.MainOutline(), QRegion(0, 0, 40, 20));

    TMainFaceState state;
    state.Sliders[skVolume] = skin.MakeSlider(skVolume);
    state.Sliders[skVolume].SetFraction(1);
    state.Muted = true;
    state.PlayState = 0;
    state.CanPause = true;
    state.PressedSlot = msMute;
    state.PressedInside = true;
    QImage image = Solid(40, 20, Qt::black);
    {
        QPainter p(&image);
        skin.PaintMainFace(p, state);
    }
    EXPECT_EQ(At(image, 20, 3), QColor(100, 100, 100)); // under no rectangle: the face
    EXPECT_EQ(At(image, 1, 1), QColor(200, 0, 0));      // muted indicator, its part inside the face
    EXPECT_EQ(At(image, 10, 16), QColor(200, 0, 0));    // the volume fill up to the thumb
}

// ---- The station list window's face -----------------------------------------

TEST_F(SkinLoadTest, ListSlotsFollowTheFramePieceTheyLieOn)
{
    // The pieces are given on a 30x30 list face. For a window 40 wider and 20 taller, a slot on a
    // right piece moves 40 across and a slot on a bottom piece moves 20 down. A minimum width of
    // 10 is below the face's 30 and is raised, while a minimum height of 50 is kept.
    const std::string folder = Write("list", {.ExtraIni = "[PlayListForm]\r\n"
                                                          "top_right=20,0,30,5\r\nbottom_left=0,25,10,30\r\n"
                                                          "right_bottom=25,20,30,25\r\n"
                                                          "bAddRadio=1,26,5,29\r\nbPlayListFormClose=22,1,28,4\r\n"
                                                          "bScrollDown=26,21,29,24\r\nbFind=10,10,15,15\r\n"
                                                          "FormMinWidth=10\r\nFormMinHeight=50\r\n"});
    TSkin skin;
    ASSERT_TRUE(skin.LoadSkin(folder));
    const auto rects = skin.ListSlotRects(30 + 40, 30 + 20);
    EXPECT_EQ(rects[0], (TSkinRect{1, 46, 5, 49}));    // bottom left: down
    EXPECT_EQ(rects[6], (TSkinRect{62, 1, 68, 4}));    // top right: right
    EXPECT_EQ(rects[8], (TSkinRect{66, 41, 69, 44}));  // right bottom: both
    EXPECT_EQ(rects[4], (TSkinRect{10, 10, 15, 15}));  // on no piece: stays
    EXPECT_EQ(skin.FormMinWidth(), 30);                 // raised to the face
    EXPECT_EQ(skin.FormMinHeight(), 50);
}

TEST_F(SkinLoadTest, ListOutlineWithoutAKeptRectangleScansTheWholeWindow)
{
    const std::string folder =
        Write("list", {.SkinKeys = "ColorMask_PlayListForm=255,0,255\r\nCropRegionType_PlayListForm=3\r\n"});
    TSkin skin;
    ASSERT_TRUE(skin.LoadSkin(folder));
    ASSERT_TRUE(skin.HasListMask());
    // The outline is made from the painted image passed in. Here it is 50x40, larger than the
    // face, with one mask pixel as the only hole.
    QImage painted = Solid(50, 40, Qt::gray);
    painted.setPixel(25, 20, MaskRgb);
    const QRegion outline = skin.ListOutline(painted);
    EXPECT_FALSE(outline.contains(QPoint(25, 20)));
    EXPECT_TRUE(outline.contains(QPoint(24, 20)));
    EXPECT_EQ(outline.boundingRect(), QRect(0, 0, 50, 40));
}

// ---- The shipped skins --------------------------------------------------------

class ShippedSkinTest : public ::testing::TestWithParam<const char *> {};

// Right and Bottom act as exclusive edges (1,2,31,12 is 30 wide), so they may equal the face's
// width and height. An empty rectangle never counts as inside.
bool Inside(const TSkinRect &r, const QSize &size)
{
    return !r.IsEmpty() && r.Left >= 0 && r.Top >= 0 && r.Right <= size.width() && r.Bottom <= size.height();
}

TEST_P(ShippedSkinTest, LoadsCompletely)
{
    const std::string saved = AppPath();
    // The shipped skins are found under the source tree's data folder, and the app path is
    // restored before the assert so a failed load cannot leave it changed.
    SetAppPath(std::string(ORVANE_SOURCE_DIR) + "/data/");
    TSkin skin;
    const bool loaded = skin.LoadSkin(SkinsPath() + GetParam());
    SetAppPath(saved);
    ASSERT_TRUE(loaded);

    const TSkinIni &ini = skin.Ini();
    const QSize main = skin.MainFace().size(), list = skin.ListFace().size(), add = skin.AddFace().size();
    EXPECT_EQ(skin.MainFaceDown().size(), main);
    // A pressed face equal to the main face would mean the skin had none and the main face was
    // copied.
    EXPECT_NE(skin.MainFaceDown(), skin.MainFace());
    for (int i = 0; i < MainSlotCount; ++i)
        EXPECT_TRUE(Inside(ini.MainSlots[i], main)) << MainSlotKeys[i];
    for (const TSkinLook *look : {&ini.bRecord, &ini.bPlay, &ini.bMute, &ini.bMP3, &ini.bPlayListFormHide,
                                  &ini.Thumbs[0], &ini.Thumbs[1], &ini.Thumbs[2], &ini.bScrollMove}) {
        EXPECT_TRUE(Inside(look->Normal, add));
        EXPECT_TRUE(Inside(look->Down, add));
    }
    for (const TSkinRect &r : {ini.sReady, ini.sPause, ini.sPlayState, ini.sSoundState, ini.sRecordState, ini.InfoBar})
        EXPECT_TRUE(Inside(r, main));
    for (const TSkinBar &bar : ini.Bars)
        EXPECT_TRUE(Inside(bar.BoundsRect, main));
    for (int id : {slName, slState, slSpeed})
        EXPECT_TRUE(Inside(ini.Labels[id].BoundsRect, main)) << SkinLabelSections[id];
    ASSERT_TRUE(ini.sElapsedTime && ini.sClock);
    EXPECT_TRUE(Inside(*ini.sElapsedTime, main));
    EXPECT_TRUE(Inside(*ini.sClock, main));
    for (const QImage *strip : {&skin.ElapsedDigits(), &skin.ClockDigits()}) {
        ASSERT_FALSE(strip->isNull());
        // Each digit strip must split into 12 frames of equal width.
        EXPECT_EQ(strip->width() % 12, 0);
    }
    for (int i = 0; i < ListSlotCount; ++i) {
        EXPECT_TRUE(Inside(ini.ListSlots[i], list)) << ListSlotKeys[i];
        EXPECT_TRUE(Inside(ini.ListSlotsDown[i], add)) << ListSlotKeys[i];
    }
    for (int i = 0; i < ListPieceCount; ++i)
        EXPECT_TRUE(Inside(ini.ListPieces[i], list)) << ListPieceKeys[i];
    EXPECT_TRUE(Inside(ini.Rect, list));
    EXPECT_TRUE(Inside(ini.ScrollBarOrbit, list));
    for (int k = 0; k < SliderCount; ++k) {
        EXPECT_FALSE(skin.ThumbImage(TSliderKind(k), false).isNull());
        EXPECT_FALSE(skin.ThumbImage(TSliderKind(k), true).isNull());
    }
    EXPECT_EQ(skin.TreeIcons().size(), size_t(NamedTreeIconCount));
    EXPECT_EQ(skin.TrayFrames().size(), 8u);

    // Shaped: the corners are cut, the buttons are not.
    const QRegion outline = skin.MainOutline();
    EXPECT_FALSE(outline.contains(QPoint(0, 0)));
    EXPECT_FALSE(outline.contains(QPoint(main.width() - 1, main.height() - 1)));
    // Every main slot must lie wholly inside the outline, so the mask cuts no button.
    for (const TSkinRect &slot : ini.MainSlots) {
        const QRect r(slot.Left, slot.Top, slot.Width(), slot.Height());
        EXPECT_EQ(outline.intersected(r), QRegion(r));
    }
    const QImage listFace(skin.ListFace());
    // The list outline is computed from the list face itself: its corner is cut and its middle is
    // kept.
    EXPECT_FALSE(skin.ListOutline(listFace).contains(QPoint(0, 0)));
    EXPECT_TRUE(skin.ListOutline(listFace).contains(QPoint(list.width() / 2, list.height() / 2)));
}

TEST(ShippedSkins, DifferFromEachOtherAndAreListed)
{
    const std::string skins = std::string(ORVANE_SOURCE_DIR) + "/data/Skins/";
    // ListSkins appends to the vector passed in and returns how many names it added. The names are
    // sorted after the first entry before comparing, because the folder order is not fixed.
    std::vector<std::string> names{"already there"};
    EXPECT_EQ(ListSkins(skins, names), 2);
    std::sort(names.begin() + 1, names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"already there", "Amber", "default"}));

    TSkin a, b;
    ASSERT_TRUE(a.LoadSkin(skins + "default"));
    ASSERT_TRUE(b.LoadSkin(skins + "Amber"));
    EXPECT_NE(a.MainFace(), b.MainFace());
    EXPECT_NE(a.MainOutline(), b.MainOutline()); // round corners against cut ones
    std::vector<std::string> none;
    EXPECT_EQ(ListSkins(skins + "no such folder", none), 0);
}

// Each instance is named after its skin parameter, so a failure reports which shipped skin broke.
INSTANTIATE_TEST_SUITE_P(BothSkins, ShippedSkinTest, ::testing::Values("default", "Amber"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
