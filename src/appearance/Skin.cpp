/*
 * Reads skin.ini into a TSkinIni and supplies the geometry the skin needs: rectangles and colours
 * parsed from comma-separated text, hit-testing of slots, a slider's thumb in four orientations,
 * and the crop areas used to shape windows. ReadSkinIni reads one section at a time through
 * TSkinSection, which loads a section once and looks keys up without regard to case. Absent keys
 * leave a default or the caller's fallback in place. TSkinSlider keeps the track from its bar and
 * its own thumb rectangle. Every move of the thumb goes through SetOffset, which clamps the offset
 * to the track's free travel.
 */
#include "appearance/Skin.h"

#include "core/CommonU.h"
#include "core/IniFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>

// Indexed by main slot number: ReadMainFormSection reads MainSlots[i] from MainSlotKeys[i], so
// this order fixes which rectangle each slot gets, and the first ten feed the NumLabel defaults.
const std::array<const char *, MainSlotCount> MainSlotKeys = {
    "bNum1", "bNum2", "bNum3", "bNum4", "bNum5", "bNum6", "bNum7", "bNum8", "bNum9", "bNum10",
    "bPageUp", "bPageDown", "bMainMenu", "bHide", "bClose", "bRecord", "bOpenFile",
    "bPlayListFormShow", "bMute", "bPrevious", "bStop", "bPause", "bPlay", "bNext",
    "bAddVolume", "bDecVolume", "bMP3", "bAbout", "bWebsite", "bVoiceClock", "bMulti"};

// One section per label, in the label-id order that indexes TSkinIni::Labels.
const std::array<const char *, SkinLabelCount> SkinLabelSections = {
    "NameLabel", "StateLabel", "SpeedLabel", "ElapsedLabel", "ClockLabel"};

// One section per slider kind. Bars[i], the AddFace thumb looks and the thumbs_ images all follow
// this order.
const std::array<const char *, SliderCount> SliderSections = {"VolumeBar", "EquationBar", "ProgressBar"};

// Read twice: as is from PlayListForm into ListSlots, and with "_Down" appended from AddFace into
// ListSlotsDown.
const std::array<const char *, ListSlotCount> ListSlotKeys = {
    "bAddRadio", "bAddGroup", "bModify", "bDel", "bFind", "bSetChannel",
    "bPlayListFormClose", "bScrollUp", "bScrollDown"};

// Indexed by TListPiece; PaintListFace and ListSlotRects pick pieces by those constants.
const std::array<const char *, ListPieceCount> ListPieceKeys = {
    "top_left", "top_left_tile", "top_middle_title", "top_right_tile", "top_right",
    "bottom_left", "bottom_middle_tile", "bottom_right",
    "left_top", "left_middle_tile", "left_bottom", "right_top", "right_middle_tile", "right_bottom"};

namespace {

// Keys of the tree icons below NamedTreeIconCount. This array and NamedIconFiles must stay
// parallel, entry for entry.
const std::array<const char *, NamedTreeIconCount> NamedIconKeys = {
    "Radio_Icon", "SubGroup_Icon", "Pick_Icon", "Recently_Icon", "TV_Icon",
    "MyLibrary_Icon", "Genre_Icon", "Country_Icon", "Composite_Icon", "NetRadio_Icon"};
const std::array<const char *, NamedTreeIconCount> NamedIconFiles = {
    "radio.ico", "group.ico", "pick.ico", "recently.ico", "tv.ico",
    "mylibrary.ico", "genre.ico", "country.ico", "composite.ico", "netradio.ico"};

// Text that does not parse yields 0, so a malformed part of a rectangle or colour becomes 0 rather
// than failing the whole value.
int NumberOrZero(const std::string &part)
{
    int v = 0;
    return ParseInt(part, v) ? v : 0;
}

// The text up to the next comma, consumed from `rest`; false when no comma is left.
bool TakePart(std::string &rest, std::string &part)
{
    const auto comma = rest.find(',');
    if (comma == std::string::npos)
        return false;
    part = rest.substr(0, comma);
    // The comma itself is erased too, so the next call starts on the following part.
    rest.erase(0, comma + 1);
    return true;
}

} // namespace

bool TSkinRect::Intersects(const TSkinRect &o) const
{
    // Overlap must have positive area: {0,0,10,10} and {10,0,20,10} only share an edge, so
    // max(0,10)=10 < min(10,20)=10 is false.
    return std::max(Left, o.Left) < std::min(Right, o.Right) && std::max(Top, o.Top) < std::min(Bottom, o.Bottom);
}

TSkinRect ParseSkinRect(const std::string &text)
{
    // Missing parts stay 0 and extra parts are ignored. "10,20,30,40" fills all four, the last
    // taken from `rest` once no comma is left. "10,20" gives {10,20,0,0}. "1,2,3,4,5" stops after
    // the fourth part and drops "5".
    std::array<int, 4> v{};
    std::string rest = text, part;
    for (int i = 0; i < 4; ++i) {
        if (!TakePart(rest, part)) {
            v[i] = NumberOrZero(rest);
            break;
        }
        v[i] = NumberOrZero(part);
    }
    return {v[0], v[1], v[2], v[3]};
}

// Missing parts shift toward blue: "255,128,0" gives r=255, g=128, b=0. "1,2" gives r=1, g=0, b=2.
// A lone "255" becomes blue 255 with red and green 0.
TSkinColor ParseSkinColor(const std::string &text)
{
    std::string rest = text, red, green;
    int r = 0, g = 0;
    if (TakePart(rest, red)) {
        r = NumberOrZero(red);
        if (TakePart(rest, green))
            g = NumberOrZero(green);
    }
    return SkinColor(r, g, NumberOrZero(rest));
}

// Slots are tried in index order, so where slots overlap the lower index wins. -1 means no slot
// holds the point.
int HitSlot(const TSkinRect *slots, int count, int x, int y)
{
    for (int i = 0; i < count; ++i)
        if (slots[i].ContainsStrictly(x, y))
            return i;
    return -1;
}

// ---- Sliders --------------------------------------------------------------

TSkinSlider::TSkinSlider(TSliderKind kind, const TSkinBar &bar, int thumbWidth, int thumbHeight)
    : kind_(kind), bar_(bar)
{
    // Any other orientation falls back to 0. Offset counts from the left edge for 0, the right for
    // 1, the top for 2 and the bottom for 3.
    if (bar_.Orientation < 0 || bar_.Orientation > 3)
        bar_.Orientation = 0;
    const TSkinRect &t = bar_.BoundsRect;
    // Centred across the track; integer division truncates toward zero.
    if (bar_.Vertical()) {
        // Example: a track 101 wide and a thumb 10 wide give (101-10)/2 = 45, so the thumb starts
        // 45 pixels in.
        const int left = t.Left + (t.Width() - thumbWidth) / 2;
        thumb_ = {left, t.Top, left + thumbWidth, t.Top + thumbHeight};
    } else {
        const int top = t.Top + (t.Height() - thumbHeight) / 2;
        thumb_ = {t.Left, top, t.Left + thumbWidth, top + thumbHeight};
    }
    // Puts the thumb at the minimum end of its orientation, e.g. flush with the track's right edge
    // for orientation 1.
    SetOffset(0);
}

// Free travel of the thumb along the track. It is negative when the thumb is longer than the
// track, so callers wrap it in max(0, …).
int TSkinSlider::Range() const
{
    const TSkinRect &t = bar_.BoundsRect;
    return bar_.Vertical() ? t.Height() - thumb_.Height() : t.Width() - thumb_.Width();
}

int TSkinSlider::Offset() const
{
    const TSkinRect &t = bar_.BoundsRect;
    switch (bar_.Orientation) {
    case 1: return t.Right - thumb_.Right;
    case 2: return thumb_.Top - t.Top;
    case 3: return t.Bottom - thumb_.Bottom;
    default: return thumb_.Left - t.Left;
    }
}

void TSkinSlider::SetOffset(int offset)
{
    // Example: with a range of 90, SetOffset(120) lands at 90 and SetOffset(-5) at 0. With a
    // negative range every offset becomes 0.
    offset = std::clamp(offset, 0, std::max(0, Range()));
    const TSkinRect &t = bar_.BoundsRect;
    switch (bar_.Orientation) {
    // Moves by the difference, so the thumb's right edge ends up `offset` pixels left of the
    // track's right edge; the other cases mirror this for their own edge.
    case 1: thumb_ = thumb_.Moved(t.Right - offset - thumb_.Right, 0); break;
    case 2: thumb_ = thumb_.Moved(0, t.Top + offset - thumb_.Top); break;
    case 3: thumb_ = thumb_.Moved(0, t.Bottom - offset - thumb_.Bottom); break;
    default: thumb_ = thumb_.Moved(t.Left + offset - thumb_.Left, 0); break;
    }
}

double TSkinSlider::Fraction() const
{
    const int range = Range();
    // A range of 0 yields 0 rather than dividing by zero. Offset 45 with range 90 gives 0.5.
    return range > 0 ? double(Offset()) / range : 0.0;
}

void TSkinSlider::SetFraction(double fraction)
{
    // NaN would pass through std::clamp unchanged, so it is set to 0 first. Then 0.5 with a range
    // of 90 rounds to offset 45.
    if (std::isnan(fraction))
        fraction = 0;
    SetOffset(int(std::lround(std::clamp(fraction, 0.0, 1.0) * std::max(0, Range()))));
}

void TSkinSlider::Press(int x, int y)
{
    const bool vertical = bar_.Vertical();
    const int pos = vertical ? y : x;
    // Pressing on the thumb keeps the pointer's distance from the thumb's leading edge, so
    // dragging does not make it jump. Pressing elsewhere on the track jumps the thumb so the
    // pointer sits two thirds across it: a thumb 12 wide gives grab_ 8.
    if (thumb_.ContainsWithEdges(x, y)) {
        grab_ = pos - (vertical ? thumb_.Top : thumb_.Left);
    } else {
        grab_ = (vertical ? thumb_.Height() : thumb_.Width()) * 2 / 3;
        DragTo(x, y);
    }
    dragging_ = true;
}

void TSkinSlider::DragTo(int x, int y)
{
    const TSkinRect &t = bar_.BoundsRect;
    // Converts the wanted left or top edge into an offset for the orientation. For orientation 1,
    // a track right of 100, start 60 and thumb width 10 give offset 100-60-10 = 30.
    const int start = (bar_.Vertical() ? y : x) - grab_; // the thumb's new left or top
    switch (bar_.Orientation) {
    case 1: SetOffset(t.Right - start - thumb_.Width()); break;
    case 2: SetOffset(start - t.Top); break;
    case 3: SetOffset(t.Bottom - start - thumb_.Height()); break;
    default: SetOffset(start - t.Left); break;
    }
}

TSkinRect TSkinSlider::FillRect() const
{
    const TSkinRect &t = bar_.BoundsRect;
    const TSkinRect &s = thumb_;
    const bool vertical = bar_.Vertical();
    // The boundary between filled and empty track, for a minimum at the
    // left or top and for one at the right or bottom.
    int toward, away;
    // A balance slider splits at the thumb's centre. A volume slider fills up to the thumb's
    // trailing edge on either side. Other kinds stop at its leading edge when the minimum is at
    // the left or top.
    if (kind_ == skBalance) {
        toward = away = vertical ? s.Top + s.Height() / 2 : s.Left + s.Width() / 2;
    } else {
        away = vertical ? s.Bottom : s.Right;
        toward = kind_ == skVolume ? away : (vertical ? s.Top : s.Left);
    }
    TSkinRect r = t;
    switch (bar_.Orientation) {
    case 1: r.Left = away; break;
    case 2: r.Bottom = toward; break;
    case 3: r.Top = away; break;
    default: r.Right = toward; break;
    }
    // A fill that is empty or turned inside out comes back as a default rectangle, so the caller
    // draws nothing.
    return r.IsEmpty() ? TSkinRect{} : r;
}

// ---- Outline --------------------------------------------------------------

std::vector<TSkinRect> CropAreas(int cropType, const TSkinRect &keep, int width, int height)
{
    // Example for a 100×50 window with keep {10,10,90,40}: type 0 is the whole window. Type 1
    // gives the bands {0,0,100,10}, {0,40,100,50}, {0,10,10,40} and {90,10,100,40}. Type 2 gives
    // only the four corners. Any other type gives no areas.
    const TSkinRect window{0, 0, width, height};
    // A kept rectangle reaching outside the window (or turned inside out)
    // is taken as its part inside, so the areas never overlap.
    TSkinRect k{std::clamp(keep.Left, 0, width), std::clamp(keep.Top, 0, height),
                std::clamp(keep.Right, 0, width), std::clamp(keep.Bottom, 0, height)};
    // After clamping, a keep rectangle with Right < Left collapses to zero width at Left instead
    // of producing negative bands.
    k.Right = std::max(k.Right, k.Left);
    k.Bottom = std::max(k.Bottom, k.Top);
    std::vector<TSkinRect> areas;
    switch (cropType) {
    case 0:
        areas = {window};
        break;
    case 1:
        areas = {{0, 0, width, k.Top}, {0, k.Bottom, width, height},
                 {0, k.Top, k.Left, k.Bottom}, {k.Right, k.Top, width, k.Bottom}};
        break;
    case 2:
        areas = {{0, 0, k.Left, k.Top}, {0, k.Bottom, k.Left, height},
                 {k.Right, 0, width, k.Top}, {k.Right, k.Bottom, width, height}};
        break;
    default:
        break;
    }
    // Empty areas are dropped. If keep covers the whole window, type 1 leaves nothing, so no pixel
    // is cut.
    std::erase_if(areas, [](const TSkinRect &a) { return a.IsEmpty(); });
    return areas;
}

// ---- skin.ini -------------------------------------------------------------

std::string TreeIconKey(int index)
{
    // Indexes 0–9 use the named keys; index 12 becomes "Icon12".
    return index < NamedTreeIconCount ? NamedIconKeys[index] : "Icon" + std::to_string(index);
}

std::string TreeIconDefaultFile(int index)
{
    return index < NamedTreeIconCount ? NamedIconFiles[index] : std::to_string(index) + ".ico";
}

std::string TSkinIni::TreeIconFile(int index) const
{
    const auto it = TreeIconFiles.find(index);
    // A file named in skin.ini wins; otherwise the default name for the index, e.g. "12.ico".
    return it != TreeIconFiles.end() ? it->second : TreeIconDefaultFile(index);
}

int TSkinIni::VolumeStep() const
{
    // StepNum 0 or less means 40, giving 100/40 = 2. StepNum 200 gives 0, which is raised to 1 so
    // the step never stalls.
    const int steps = StepNum > 0 ? StepNum : 40;
    return std::max(1, 100 / steps);
}

namespace {

// One section's values, read once, with the readers of the skin's value types.
class TSkinSection {
public:
    // Keys are lower-cased once here, so Find matches "Face_Add" and "face_add" alike.
    TSkinSection(const IniFile &ini, const char *section)
    {
        for (auto &[key, value] : ini.ReadSectionValues(section)) {
            std::string k = key;
            std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            values_.emplace_back(std::move(k), std::move(value));
        }
    }

    const std::string *Find(const std::string &key) const
    {
        std::string k = key;
        std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        // The first of repeated keys counts, as with the profile functions.
        for (const auto &[name, value] : values_)
            if (name == k)
                return &value;
        return nullptr;
    }

    std::string Text(const std::string &key, const std::string &def) const
    {
        const std::string *v = Find(key);
        return v ? *v : def;
    }
    TSkinRect Rect(const std::string &key) const
    {
        const std::string *v = Find(key);
        return v ? ParseSkinRect(*v) : TSkinRect{};
    }
    std::optional<TSkinRect> OptRect(const std::string &key) const
    {
        const std::string *v = Find(key);
        return v ? std::optional(ParseSkinRect(*v)) : std::nullopt;
    }
    TSkinColor Color(const std::string &key, TSkinColor def) const
    {
        const std::string *v = Find(key);
        return v ? ParseSkinColor(*v) : def;
    }
    std::optional<TSkinColor> OptColor(const std::string &key) const
    {
        const std::string *v = Find(key);
        return v ? std::optional(ParseSkinColor(*v)) : std::nullopt;
    }
    std::optional<int> OptInt(const std::string &key) const
    {
        int n = 0;
        const std::string *v = Find(key);
        // Both a missing key and unparsable text give nullopt, so Int falls back to its default in
        // either case.
        return v && ParseInt(*v, n) ? std::optional(n) : std::nullopt;
    }
    int Int(const std::string &key, int def) const { return OptInt(key).value_or(def); }
    // Any non-zero number is true. Unparsable text keeps the default rather than becoming false.
    bool Bool(const std::string &key, bool def) const { return Int(key, def ? 1 : 0) != 0; }
    // Normal comes from `key` and Down from `key` plus "_Down". A missing key gives an empty
    // rectangle, which DrawLook skips.
    TSkinLook Look(const std::string &key) const { return {Rect(key), Rect(key + "_Down")}; }
    // Keys (lower case) and values in file order.
    const std::vector<std::pair<std::string, std::string>> &Values() const { return values_; }

private:
    std::vector<std::pair<std::string, std::string>> values_;
};

void ReadSkinSection(const IniFile &ini, TSkinIni &s)
{
    const TSkinSection sec(ini, "Skin");
    // Each face file name keeps whatever TSkinIni starts with when the key is absent.
    s.FaceMainForm = sec.Text("Face_MainForm", s.FaceMainForm);
    s.FacePlayListForm = sec.Text("Face_PlayListForm", s.FacePlayListForm);
    s.FaceMainFormDown = sec.Text("Face_MainForm_Down", s.FaceMainFormDown);
    s.FaceAdd = sec.Text("Face_Add", s.FaceAdd);
    s.FaceNums = sec.Text("Face_Nums", s.FaceNums);
    s.FaceClockNums = sec.Text("Face_ClockNums", s.FaceClockNums);
    for (int i = 0; i < NamedTreeIconCount; ++i)
        if (const std::string *file = sec.Find(TreeIconKey(i)))
            s.TreeIconFiles.emplace(i, *file);
    // Numbered icons beyond the named ones. Keys are already lower case, so "Icon12" arrives as
    // "icon12". The digit check requires the text after "icon" to begin with a digit. emplace
    // never replaces an entry, so the first of repeated keys counts.
    for (const auto &[key, value] : sec.Values()) {
        int index = 0;
        if (key.starts_with("icon") && ParseInt(key.substr(4), index) && index >= NamedTreeIconCount &&
            std::isdigit(static_cast<unsigned char>(key[4])))
            s.TreeIconFiles.emplace(index, value); // the first of repeated keys counts
    }
    s.ColorMaskAdd = sec.OptColor("ColorMask_Add");
    s.ColorMaskMainForm = sec.OptColor("ColorMask_MainForm");
    // The crop type defaults to 1, the bands around the kept rectangle.
    s.CropRegionTypeMainForm = sec.Int("CropRegionType_MainForm", 1);
    s.NotCropRegionMainForm = sec.Rect("NotCropRegion_MainForm");
    s.ColorMaskPlayListForm = sec.OptColor("ColorMask_PlayListForm");
    s.NotCropRegionPlayListForm = sec.Rect("NotCropRegion_PlayListForm");
    s.CropRegionTypePlayListForm = sec.Int("CropRegionType_PlayListForm", 1);
    s.PlayListFormCanZoom = sec.Bool("PlayListFormCanZoom", true);
    // Left unset when absent, so LoadSkin keeps the previous skin's move style and lock.
    s.MoveResizeStyle = sec.OptInt("MoveResizeStyle");
    if (const auto lock = sec.OptInt("LockPlayListForm"))
        s.LockPlayListForm = *lock != 0;
    s.PlayListFormAlign = sec.Int("PlayListFormAlign", 0);
}

void ReadMainFormSection(const IniFile &ini, TSkinIni &s)
{
    const TSkinSection sec(ini, "MainForm");
    for (int i = 0; i < MainSlotCount; ++i)
        s.MainSlots[i] = sec.Rect(MainSlotKeys[i]);
    s.StepNum = sec.Int("StepNum", 40);
    s.InfoBar = sec.Rect("InfoBar");
    s.sPlayState = sec.Rect("sPlayState");
    s.sSoundState = sec.Rect("sSoundState");
    s.sRecordState = sec.Rect("sRecordState");
    // Without NumLabelN, the label is the slot moved in by one pixel at the top left: slot
    // {10,20,50,40} gives {11,21,50,40}. NumLabelAtDefault records this, and only such labels get
    // drawn channel captions.
    for (int i = 0; i < 10; ++i) {
        const auto label = sec.OptRect("NumLabel" + std::to_string(i + 1));
        const TSkinRect &slot = s.MainSlots[msNum1 + i];
        s.NumLabels[i] = label.value_or(TSkinRect{slot.Left + 1, slot.Top + 1, slot.Right, slot.Bottom});
        s.NumLabelAtDefault[i] = !label;
    }
    // These stay empty when absent; ApplyToDigits then hides the matching digit panel.
    s.sElapsedTime = sec.OptRect("sElapsedTime");
    s.sClock = sec.OptRect("sClock");
    s.NumsFontName = sec.Text("NumsFontName", "");
    s.NumsFontSize = sec.Int("NumsFontSize", 0);
    s.NumsFontColor = sec.Color("NumsFontColor", 0);
    s.NumsFontBold = sec.Bool("NumsFontBold", true);
}

void ReadAddFaceSection(const IniFile &ini, TSkinIni &s)
{
    const TSkinSection sec(ini, "AddFace");
    s.bRecord = sec.Look("bRecord");
    s.bPlay = sec.Look("bPlay");
    s.bMute = sec.Look("bMute");
    s.bMP3 = sec.Look("bMP3");
    s.bPlayListFormHide = sec.Look("bPlayListFormHide");
    // Must follow the slider-kind order of SliderSections, since Thumbs[k] pairs with Bars[k].
    s.Thumbs = {sec.Look("bVolumeMove"), sec.Look("bEquationMove"), sec.Look("bProgressMove")};
    s.sReady = sec.Rect("sReady");
    s.sPause = sec.Rect("sPause");
    s.bScrollMove = sec.Look("bScrollMove");
    // Pressed looks of the list window's slots, taken from the add face under the same keys plus
    // "_Down".
    for (int i = 0; i < ListSlotCount; ++i)
        s.ListSlotsDown[i] = sec.Rect(std::string(ListSlotKeys[i]) + "_Down");
}

TSkinLabel ReadLabel(const IniFile &ini, const char *section)
{
    const TSkinSection sec(ini, section);
    TSkinLabel l;
    l.BoundsRect = sec.Rect("BoundsRect");
    // Absent keys keep TSkinLabel's own initial values.
    l.Alignment = sec.Int("Alignment", l.Alignment);
    l.FontName = sec.Text("FontName", "");
    l.FontSize = sec.Int("FontSize", 0);
    l.FontColor = sec.Color("FontColor", l.FontColor);
    // Unlike Bool, only exactly 1 makes the font bold.
    l.FontBold = sec.Int("FontBold", 0) == 1;
    l.Elipses = sec.Bool("Elipses", l.Elipses);
    l.DrawType = sec.Int("DrawType", l.DrawType);
    l.ShadowOffset = sec.Int("ShadowOffset", l.ShadowOffset);
    l.ShadowColor = sec.Color("ShadowColor", l.ShadowColor);
    l.ScrollDelay = sec.Int("ScrollDelay", l.ScrollDelay);
    l.ScrollStep = sec.Int("ScrollStep", l.ScrollStep);
    l.ScrollRepeatDelay = sec.Int("ScrollRepeatDelay", l.ScrollRepeatDelay);
    l.AutoScroll = sec.Int("AutoScroll", l.AutoScroll);
    l.ScrollMode = sec.Int("ScrollMode", l.ScrollMode);
    return l;
}

// Each absent key falls back to `defaults` separately, so List inherits Tree's values key by key.
TSkinListLook ReadListLook(const IniFile &ini, const char *section, const TSkinListLook &defaults)
{
    const TSkinSection sec(ini, section);
    TSkinListLook l;
    l.FontName = sec.Text("FontName", defaults.FontName);
    l.FontSize = sec.Int("FontSize", defaults.FontSize);
    l.FontColor = sec.Color("FontColor", defaults.FontColor);
    l.Color = sec.Color("Color", defaults.Color);
    l.PlayingItemFontColor = sec.Color("PlayingItemFontColor", defaults.PlayingItemFontColor);
    l.SelectedItemFontColor = sec.Color("SelectedItemFontColor", defaults.SelectedItemFontColor);
    l.SelectedItemBackColor = sec.Color("SelectedItemBackColor", defaults.SelectedItemBackColor);
    return l;
}

void ReadPlayListFormSection(const IniFile &ini, TSkinIni &s)
{
    const TSkinSection sec(ini, "PlayListForm");
    for (int i = 0; i < ListPieceCount; ++i)
        s.ListPieces[i] = sec.Rect(ListPieceKeys[i]);
    // The list window's client area, which PaintListFace draws last and which the fixed-size
    // window leaves out of the frame.
    s.Rect = sec.Rect("Rect");
    s.ScrollBarOrbit = sec.Rect("ScrollBarOrbit");
    s.ZoomMove = sec.Rect("ZoomMove");
    for (int i = 0; i < ListSlotCount; ++i)
        s.ListSlots[i] = sec.Rect(ListSlotKeys[i]);
    s.FormMinWidth = sec.Int("FormMinWidth", 0);
    s.FormMinHeight = sec.Int("FormMinHeight", 0);
}

} // namespace

// Opens the file once and reads every section from it. Tree must be read before List, because
// List's defaults come from Tree.
TSkinIni ReadSkinIni(const std::string &fileName)
{
    const IniFile ini(fileName);
    TSkinIni s;
    ReadSkinSection(ini, s);
    ReadMainFormSection(ini, s);
    ReadAddFaceSection(ini, s);
    for (int i = 0; i < SliderCount; ++i) {
        const TSkinSection sec(ini, SliderSections[i]);
        // A bar without an Orientation key gets 0.
        s.Bars[i] = {sec.Rect("BoundsRect"), sec.Int("Orientation", 0)};
    }
    for (int i = 0; i < SkinLabelCount; ++i)
        s.Labels[i] = ReadLabel(ini, SkinLabelSections[i]);
    ReadPlayListFormSection(ini, s);
    s.Tree = ReadListLook(ini, "Tree", TSkinListLook{});
    s.List = ReadListLook(ini, "List", s.Tree);
    return s;
}
