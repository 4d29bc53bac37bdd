// Fuzzes a skin's description file: the input read as "skin.ini", every
// value also parsed as a rectangle and a colour, and the outline areas cut
// for the rectangles it gives. Checks besides the sanitizers (which also
// catch arithmetic overflow on hostile numbers): colours keep to 24 bits; the
// volume step stays between 1 and 100; outline areas stay inside the window
// and never overlap; a hit test names a slot that holds the point.
#include "appearance/Skin.h"

#include "FuzzSupport.h"

#include <cstdint>

namespace {

void RequireCropAreasFit(int cropType, const TSkinRect &keep)
{
    const int width = 275, height = 116;
    const std::vector<TSkinRect> areas = CropAreas(cropType, keep, width, height);
    for (size_t i = 0; i < areas.size(); ++i) {
        const TSkinRect &a = areas[i];
        Require(0 <= a.Left && a.Left <= a.Right && a.Right <= width);
        Require(0 <= a.Top && a.Top <= a.Bottom && a.Bottom <= height);
        for (size_t j = i + 1; j < areas.size(); ++j)
            Require(a.IsEmpty() || areas[j].IsEmpty() || !a.Intersects(areas[j]));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view in(reinterpret_cast<const char *>(data), size);
    for (size_t at = 0; at <= in.size();) {
        const size_t end = std::min(in.find('\n', at), in.size());
        const std::string line(in.substr(at, end - at));
        const std::string value = line.substr(line.find('=') == std::string::npos ? 0 : line.find('=') + 1);
        ParseSkinRect(value);
        Require(ParseSkinColor(value) <= 0xFFFFFF);
        at = end + 1;
    }

    const TSkinIni skin = ReadSkinIni(WriteFuzzFile("skin.ini", in));
    Require(skin.VolumeStep() >= 1 && skin.VolumeStep() <= 100);
    for (const auto &color : {skin.ColorMaskAdd, skin.ColorMaskMainForm, skin.ColorMaskPlayListForm})
        Require(!color || *color <= 0xFFFFFF);
    Require(skin.Tree.FontColor <= 0xFFFFFF && skin.List.SelectedItemBackColor <= 0xFFFFFF);
    RequireCropAreasFit(skin.CropRegionTypeMainForm, skin.NotCropRegionMainForm);
    RequireCropAreasFit(skin.CropRegionTypePlayListForm, skin.NotCropRegionPlayListForm);
    for (const TSkinRect &slot : skin.MainSlots) {
        for (const auto &[x, y] : {std::pair{slot.Left, slot.Top}, std::pair{0, 0}, std::pair{100, 50}}) {
            const int hit = HitSlot(skin.MainSlots.data(), MainSlotCount, x, y);
            Require(hit == -1 || (hit >= 0 && hit < MainSlotCount &&
                                  skin.MainSlots[size_t(hit)].ContainsStrictly(x, y)));
        }
    }
    return 0;
}
