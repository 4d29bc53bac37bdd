// Fuzzes the music list file "Orvane.m3u": the input loaded as the list,
// then changed, saved and loaded again. Checks besides the sanitizers: no
// entry is empty or a "#" line; the current index is an entry or 0; what a
// save writes loads back entry for entry; stepping stays inside the list.
#include "stations/MusicList.h"

#include "FuzzSupport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view in(reinterpret_cast<const char *>(data), size);
    const int current = size ? data[0] % 8 : 0;
    TMusicList list;
    list.Load(WriteFuzzFile("Orvane.m3u", in), current);
    for (const std::string &entry : list.Entries())
        Require(!entry.empty() && entry.front() != '#');
    Require(list.CurrentIndex() == (current < list.Count() ? current : 0));
    Require(!list.Changed());

    for (int mode : {1, 2, 0}) {
        const int index = list.Step(mode, list.Count() - 1);
        Require(list.Count() == 0 || (index >= 0 && index < list.Count()));
        Require(list.CurrentFile() == (list.Count() ? list.Entry(index) : ""));
        if (list.Count())
            Require(!MusicItemText(list.Entry(index), index, list.Count()).empty());
    }

    list.InsertEntry("http://127.0.0.1/stream", 1);
    const std::string saved = FuzzFolder() + "saved.m3u";
    Require(list.Save(saved));
    TMusicList again;
    again.Load(saved, 0);
    Require(again.Entries() == list.Entries());
    return 0;
}
