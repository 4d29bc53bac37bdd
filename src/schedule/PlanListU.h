#pragma once
// The task list: stations played, or played and recorded, at set times, once,
// daily or weekly. It lives in "plan.dat" in the program folder, one task a
// line, and is checked once a second by the main window's tick, which starts
// and stops the tasks that are due. Plain data: the check reaches playback
// and the recorder only through the targets it is given.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CommonU.h"

enum TPlanAction : std::uint8_t { paPlay = 0, paPlayAndRecord = 1 };
enum TPlanFrequency : std::uint8_t { pfOnce = 0, pfDaily = 1, pfWeekly = 2 };

// One task. A daily task's times are times of day (integer part 0); a weekly
// task's carry the weekday (Monday 0 ... Sunday 6) as their integer part.
struct TPlanItem {
    std::uint8_t Action = paPlay;
    int Volume = 100; // percent, set when the task starts
    int StationId = 0;
    std::string StationName;
    std::uint8_t Frequency = pfOnce;
    TDateTime StartTime = 0;
    TDateTime EndTime = 0;
    // Started and not yet stopped; never stored, so every task read from the
    // file counts as not running.
    bool Running = false;

    // Copies the stored fields (Action to EndTime), leaving Running.
    void Assign(const TPlanItem &other);
    // All stored fields equal, the times exactly.
    bool SameAs(const TPlanItem &other) const;
};

// What starting and stopping a task does outside the list. One that is not
// set is skipped.
struct TPlanTargets {
    std::function<void()> StopRecording;
    // Sets the volume (0 to 100) and the volume thumb.
    std::function<void(int volume)> SetVolume;
    // Plays the station; an ID without a station plays nothing.
    std::function<void(int id)> PlayById;
    std::function<void()> StartRecording;
    // Stops playing, the play state showing "Stopped".
    std::function<void()> StopPlaying;
};

// Weekday index of a date-time: Monday 0 ... Sunday 6.
int PlanWeekday(TDateTime value);

// One line of "plan.dat": station ID, name, frequency, start, end, action and
// volume, joined by TAB, the times as "yyyy-mm-dd hh:nn:ss"; a TAB or line
// break in the name is written as a blank.
std::string PlanLine(const TPlanItem &item);
// The task of a line (already trimmed and not empty); false when its
// frequency is not an integer. Other fields that do not read become 0.
bool ParsePlanLine(const std::string &line, TPlanItem &item);

// What a load found.
struct TPlanLoadResult {
    int Loaded = 0;
    int Skipped = 0;        // lines whose frequency is not an integer
    int FirstSkippedLine = 0; // counted from 1; 0 when none was skipped
};

class TPlanList {
public:
    explicit TPlanList(std::string fileName = {});

    const std::string &FileName() const { return fileName_; }
    // Takes a different file and loads the list from it.
    void SetFileName(const std::string &fileName);

    // Empties the list and reads the file; a missing file gives an empty
    // list. Lines that cannot be read are left out and logged in one line.
    TPlanLoadResult Load();
    // Writes every task, in list order, replacing the file whole; false (and
    // logged) when it could not be written, the old file being kept then.
    bool Save() const;

    void Clear();
    // Appends a task; the list owns it. Returns its index.
    int Add(std::unique_ptr<TPlanItem> item);
    void Delete(int index);
    // Deletes the task when it is in the list.
    void Remove(const TPlanItem *item);
    int Count() const { return static_cast<int>(items_.size()); }
    TPlanItem &Item(int index) const { return *items_.at(static_cast<size_t>(index)); }
    int IndexOf(const TPlanItem *item) const;

    // Starts the tasks due at `now` and stops those whose time is over, in
    // list order.
    void CheckPlan(TDateTime now, const TPlanTargets &targets);

private:
    void Start(TPlanItem &item, const TPlanTargets &targets);
    void Stop(TPlanItem &item, const TPlanTargets &targets);

    std::string fileName_;
    std::vector<std::unique_ptr<TPlanItem>> items_;
    // The running task started last: its station plays now and its recording
    // (if any) runs. A task started before it was replaced by it.
    const TPlanItem *inCharge_ = nullptr;
};

// The program's one list, "plan.dat" in the program folder, loaded at its
// first use.
TPlanList &PlanList();

// Whether a task that is not running starts at `now`, and whether a running
// one stops.
bool PlanStartsAt(const TPlanItem &item, TDateTime now);
bool PlanStopsAt(const TPlanItem &item, TDateTime now);
