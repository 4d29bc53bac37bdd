#!/usr/bin/python3
"""Soak: does Orvane's playback hold its memory over a long session?

Three local icecast2 stations (ffmpeg-fed tones) and three local MP3 files
take turns, a new one every --switch-seconds (stations and music files
alternate), played through the playback controller and the media engine
(orvane_soak_player) into the null sink of a private PulseAudio daemon. The
resident memory is read every switch; the result compares the memory at the
end with the memory after the first minute.

  cmake --build build-perf --target orvane_soak_player
  bench/playback/soak.py [--build build-perf] [--minutes 60] [--switch-seconds 10]
"""
import argparse, os, shutil, subprocess, sys, tempfile, threading, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare import make_tone_file, require_programs, rss_kb, start_icecast, start_pulse, stop  # noqa: E402

GOAL_MIB = 5  # growth allowed from the first minute to the end


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(here, "..", "..", "build-perf"))
    parser.add_argument("--minutes", type=float, default=60)
    parser.add_argument("--switch-seconds", type=float, default=10)
    args = parser.parse_args()
    player = os.path.join(os.path.abspath(args.build), "bench", "playback", "orvane_soak_player")
    if not os.access(player, os.X_OK):
        sys.exit(f"{player} is missing: cmake --build {args.build} --target orvane_soak_player")
    require_programs(["icecast2", "ffmpeg", "pulseaudio"])

    work = tempfile.mkdtemp(prefix="orvane-soak-")
    os.chmod(work, 0o777)
    started = []
    try:
        env = start_pulse(work, started)
        port = start_icecast(work, started, {"one.mp3": 440, "two.mp3": 550, "three.mp3": 660})
        stations = [f"http://127.0.0.1:{port}/{m}" for m in ["one.mp3", "two.mp3", "three.mp3"]]
        files = []
        for i, frequency in enumerate([330, 392, 494]):
            files.append(os.path.join(work, f"music{i}.mp3"))
            make_tone_file(files[-1], 30, frequency)
        order = [a for pair in zip(stations, files) for a in pair]

        proc = subprocess.Popen([player, "pulse"], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True, start_new_session=True)
        codes = []
        reader = threading.Thread(target=lambda: codes.extend(line.split()[1] for line in proc.stdout),
                                  daemon=True)
        reader.start()
        start = time.monotonic()
        end = start + args.minutes * 60
        samples = []  # (seconds, RSS MiB)
        first_minute = None
        switches = 0
        while time.monotonic() < end and proc.poll() is None:
            proc.stdin.write(order[switches % len(order)] + "\n")
            proc.stdin.flush()
            switches += 1
            time.sleep(args.switch_seconds)
            seconds = time.monotonic() - start
            samples.append((seconds, rss_kb(proc.pid) / 1024))
            if first_minute is None and seconds >= 60:
                first_minute = samples[-1][1]
            print(f"{seconds:7.0f} s  switch {switches:4d}  RSS {samples[-1][1]:6.1f} MiB", flush=True)
        if proc.poll() is not None:
            sys.exit(f"the player ended early (exit code {proc.returncode})")
        proc.stdin.close()
        stop(proc)
        plays = codes.count("7")
        fails = codes.count("99")
        last = samples[-1][1]
        if first_minute is None:  # a run shorter than a minute compares with its first reading
            first_minute = samples[0][1]
        print(f"\n{args.minutes:g} min, a switch every {args.switch_seconds:g} s: {switches} switches, "
              f"{plays} times playing, {fails} failures")
        print(f"RSS after the first minute {first_minute:.1f} MiB, at the end {last:.1f} MiB, "
              f"peak {max(r for _, r in samples):.1f} MiB")
        growth = last - first_minute
        print(f"growth {growth:+.1f} MiB: goal of at most {GOAL_MIB} MiB "
              f"{'met' if growth <= GOAL_MIB else 'missed'}")
    finally:
        for p in reversed(started):
            stop(p)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
