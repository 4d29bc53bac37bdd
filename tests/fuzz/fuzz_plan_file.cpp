// Fuzzes the task list file: every line parsed on its own, then the whole
// input loaded as "plan.dat", saved and loaded again, and checked at a few
// moments. Checks besides the sanitizers: a task read from a line is written
// back to a line that reads as the same task; a load counts every non-blank
// line as loaded or skipped; what a save writes loads back task for task;
// the check never has more tasks running, nor stops more, than it started.
#include "FuzzSupport.h"
#include "core/TextLines.h"
#include "schedule/PlanListU.h"

#include <cstdint>
#include <string>

namespace {

bool Blank(const std::string &line)
{
    for (char c : line)
        if (static_cast<unsigned char>(c) > ' ')
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string in(reinterpret_cast<const char *>(data), size);

    int nonBlank = 0;
    for (const std::string &line : SplitLines(in)) {
        nonBlank += !Blank(line);
        TPlanItem item;
        if (!ParsePlanLine(line, item))
            continue;
        TPlanItem again;
        Require(ParsePlanLine(PlanLine(item), again));
        Require(again.SameAs(item));
    }

    const std::string file = WriteFuzzFile("plan.dat", in);
    TPlanList list(file);
    const TPlanLoadResult loaded = list.Load();
    Require(loaded.Loaded == list.Count());
    Require(loaded.Loaded + loaded.Skipped == nonBlank);
    Require((loaded.Skipped > 0) == (loaded.FirstSkippedLine > 0));

    Require(list.Save());
    TPlanList reread(file);
    const TPlanLoadResult second = reread.Load();
    Require(second.Skipped == 0 && reread.Count() == list.Count());
    for (int i = 0; i < list.Count(); ++i)
        Require(reread.Item(i).SameAs(list.Item(i)));

    int started = 0, stopped = 0;
    TPlanTargets targets;
    targets.PlayById = [&](int) { ++started; };
    targets.StopPlaying = [&] { ++stopped; };
    for (const TDateTime now : {0.0, 45296.35, 45297.99, 45300.5, 45296.35}) {
        list.CheckPlan(now, targets);
        int running = 0;
        for (int i = 0; i < list.Count(); ++i)
            running += list.Item(i).Running;
        Require(running <= started && stopped <= started);
    }
    return 0;
}
