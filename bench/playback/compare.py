#!/usr/bin/python3
"""Side-by-side start-up and running cost of Orvane's player and its peers.

A local icecast2 stream (ffmpeg-fed 440 Hz tone, 128 kbit/s MP3) plays into
the null sink of a private PulseAudio daemon. For each player and run the
sink's monitor is recorded with parec; the time from the player's process
start to the first block above -40 dBFS is its time to first audio. The
player then plays on for a while, and the CPU time and peak resident memory
of its processes are taken. The median of the runs is printed per player.

  bench/playback/compare.py [--build DIR] [--runs N] [--play-seconds S]

With --whole-program the whole programs are compared instead, with their
windows on a private Xvfb server: Orvane (a copy of the program folder whose
User.ini auto-plays the stream), Audacious and Strawberry. Besides the time
to first audio it takes the resident memory after --play-seconds of playing,
the CPU and the silence heard (underruns of the tone) over that period, and
the resident memory of a start without a stream (idle) after --idle-seconds.
--sources picks what is played: the icecast stream with its 64 KiB burst,
the same without burst (audio arrives in real time only), a live HLS stream
served over HTTP, a local MP3 file.

  bench/playback/compare.py --whole-program [--program DIR] [--runs N]
      [--sources burst,noburst,hls,file] [--only orvane,audacious]
"""
import argparse, array, configparser, os, shutil, signal, socket, statistics, subprocess, sys, tempfile, time
import urllib.request

THRESHOLD = int(32768 * 10 ** (-40 / 20))  # -40 dBFS in 16-bit samples
RATE, CHANNELS = 44100, 2


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(check, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            if check():
                return True
        except OSError:
            pass
        time.sleep(0.05)
    return False


def spawn(argv, env=None, log=subprocess.DEVNULL):
    return subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                            start_new_session=True)


def stop(proc):
    if proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGTERM)
            proc.wait(3)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            proc.wait()


def group_pids(pgid):
    pids = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.getpgid(int(entry)) == pgid:
                    pids.append(int(entry))
            except ProcessLookupError:
                pass
    return pids


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def peak_rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def group_usage(pgid):
    cpu = rss = 0
    for pid in group_pids(pgid):
        try:
            cpu += cpu_seconds(pid)
            rss += peak_rss_kb(pid)
        except (FileNotFoundError, ProcessLookupError, IndexError):
            pass
    return cpu, rss


def measure(argv, env, monitor, play_seconds, first_audio_timeout=10.0):
    """Returns (ms to first audio or None, CPU % of one core, peak RSS in MiB)."""
    rec = subprocess.Popen(["parec", "-d", monitor, "--format=s16le", f"--rate={RATE}",
                            f"--channels={CHANNELS}", "--latency-msec=5"],
                           env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    block = RATE * CHANNELS * 2 // 200  # 5 ms
    rec.stdout.read(block * 20)  # the recorder runs: 100 ms of silence came through
    start = time.monotonic()
    player = spawn(argv, env)
    first = None
    deadline = start + first_audio_timeout
    os.set_blocking(rec.stdout.fileno(), True)
    while time.monotonic() < deadline:
        data = rec.stdout.read(block)
        samples = array.array("h", data)
        if samples and max(max(samples), -min(samples)) > THRESHOLD:
            first = (time.monotonic() - start) * 1000
            break
    rec.kill()
    rec.wait()
    cpu = rss = None
    if first is not None and player.poll() is None:
        cpu0, _ = group_usage(player.pid)
        t0 = time.monotonic()
        time.sleep(play_seconds)
        cpu1, rss_kb = group_usage(player.pid)
        cpu = 100 * (cpu1 - cpu0) / (time.monotonic() - t0)
        rss = rss_kb / 1024
    stop(player)
    return first, cpu, rss


def start_xvfb():
    """A private X server; returns (process, DISPLAY)."""
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                             "-noreset"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, pass_fds=(w,), start_new_session=True)
    os.close(w)
    number = b""
    with os.fdopen(r, "rb") as f:
        while not number.endswith(b"\n"):
            chunk = f.read(1)
            if not chunk:
                sys.exit("Xvfb did not start")
            number += chunk
    return proc, ":" + number.decode().strip()


def group_rss_kb(pgid):
    total = 0
    for pid in group_pids(pgid):
        try:
            total += rss_kb(pid)
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


def silence_for(rec, block, blocks, timeout=10.0):
    """Reads the recorder until `blocks` silent blocks in a row came through."""
    quiet = 0
    end = time.monotonic() + timeout
    while quiet < blocks and time.monotonic() < end:
        samples = array.array("h", rec.stdout.read(block))
        quiet = quiet + 1 if samples and max(max(samples), -min(samples)) <= THRESHOLD else 0
    return quiet >= blocks


def measure_whole(argv, env, monitor, play_seconds, first_audio_timeout=15.0):
    """Returns (ms to first audio or None, CPU % of one core, RSS MiB after play_seconds,
    ms of silence heard after the first audio: the underruns of a continuous tone)."""
    first = cpu = rss = silent = None
    rec = subprocess.Popen(["parec", "-d", monitor, "--format=s16le", f"--rate={RATE}",
                            f"--channels={CHANNELS}", "--latency-msec=5"],
                           env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    block = RATE * CHANNELS * 2 // 200  # 5 ms
    if not silence_for(rec, block, 20):
        sys.exit("the sink does not fall silent: a player of an earlier run still plays")
    start = time.monotonic()
    player = spawn(argv, env)
    deadline = start + first_audio_timeout
    while time.monotonic() < deadline:
        samples = array.array("h", rec.stdout.read(block))
        if samples and max(max(samples), -min(samples)) > THRESHOLD:
            first = (time.monotonic() - start) * 1000
            break
    if first is not None and player.poll() is None:
        cpu0, _ = group_usage(player.pid)
        t0 = time.monotonic()
        silent_blocks = 0
        while time.monotonic() - t0 < play_seconds:
            samples = array.array("h", rec.stdout.read(block))
            if not samples or max(max(samples), -min(samples)) <= THRESHOLD:
                silent_blocks += 1
        cpu1, _ = group_usage(player.pid)
        cpu = 100 * (cpu1 - cpu0) / (time.monotonic() - t0)
        rss = group_rss_kb(player.pid) / 1024
        silent = silent_blocks * 5
    rec.kill()
    rec.wait()
    stop(player)
    return first, cpu, rss, silent


def measure_idle(argv, env, idle_seconds):
    """Resident memory in MiB of a start without a stream, after idle_seconds."""
    player = spawn(argv, env)
    time.sleep(idle_seconds)
    rss = group_rss_kb(player.pid) / 1024 if player.poll() is None else None
    stop(player)
    return rss


def write_user_ini(program, url, autoplay):
    """Orvane's User.ini: the shipped defaults, playing the stream at start."""
    ini = configparser.ConfigParser(interpolation=None)
    ini.optionxform = str
    ini.read(os.path.join(program, "Orvane.ini"))
    for section in ("Options", "Player"):
        if not ini.has_section(section):
            ini.add_section(section)
    ini["Options"]["AutoPlay"] = "1" if autoplay else "0"
    ini["Player"]["CurPlayID"] = "0"
    ini["Player"]["CurUserUrl"] = f"2,{url}"  # 2: the player kind of a plain stream
    with open(os.path.join(program, "User.ini"), "w") as f:
        ini.write(f, space_around_delimiters=False)


def whole_program(args, work, env, sources):
    source = os.path.abspath(args.program)
    if not os.access(os.path.join(source, "orvane"), os.X_OK):
        sys.exit(f"{source}/orvane is missing: cmake --build <build dir> --target orvane")
    require_programs(["Xvfb", "audacious", "strawberry"])
    program = os.path.join(work, "Orvane")
    shutil.copytree(source, program)
    xvfb, display = start_xvfb()
    try:
        players = {
            "orvane": (lambda url: [os.path.join(program, "orvane")], lambda: [os.path.join(program, "orvane")]),
            "audacious": (lambda url: ["audacious", url], lambda: ["audacious"]),
            "strawberry": (lambda url: ["strawberry", "-l", "-p", url], lambda: ["strawberry"]),
        }
        wanted = [n for n in args.only.split(",") if n] or list(players)
        run_number = [0]

        def player_env(name):
            # A runtime folder per start: Orvane and Strawberry allow one
            # instance per user through a socket there. Each player keeps
            # its own home (settings, caches) across its runs.
            run_number[0] += 1
            runtime = os.path.join(work, f"run-{run_number[0]}")
            os.makedirs(runtime, mode=0o700)
            home = os.path.join(work, "home-" + name)
            os.makedirs(home, exist_ok=True)
            e = dict(env, DISPLAY=display, XDG_RUNTIME_DIR=runtime, HOME=home,
                     XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_CACHE_HOME=os.path.join(home, ".cache"),
                     XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                     DBUS_SESSION_BUS_ADDRESS="disabled:")
            e.pop("QT_QPA_PLATFORM", None)
            return e

        def play(name, url):
            if name == "orvane":
                write_user_ini(program, url, True)
            return measure_whole(players[name][0](url), player_env(name), "bench.monitor", args.play_seconds)

        def idle(name):
            if name == "orvane":
                write_user_ini(program, sources[0][1], False)
            return measure_idle(players[name][1](), player_env(name), args.idle_seconds)

        def shown(value, digits=0):
            return "-" if value is None else round(value, digits) if digits else round(value)

        # One start each that is not counted: first-start settings, disk cache.
        for name in wanted:
            r = play(name, sources[0][1])
            print(f"warm-up {name:11s} first audio {shown(r[0])} ms", flush=True)
            time.sleep(0.5)
        results = {(scenario, name): [] for scenario, _ in sources for name in wanted}
        idles = {name: [] for name in wanted}
        for run in range(args.runs):
            for scenario, url in sources:
                for name in wanted:
                    r = play(name, url)
                    results[(scenario, name)].append(r)
                    print(f"run {run + 1} {scenario:8s} {name:11s} first audio {shown(r[0])} ms"
                          f"  cpu {shown(r[1], 2)} %  rss playing {shown(r[2], 1)} MiB"
                          f"  silent {shown(r[3])} ms", flush=True)
                    time.sleep(0.5)
            for name in wanted:
                idles[name].append(idle(name))
                print(f"run {run + 1} idle     {name:11s} rss {shown(idles[name][-1], 1)} MiB", flush=True)
                time.sleep(0.5)

        def med(values, digits):
            values = [v for v in values if v is not None]
            return f"{statistics.median(values):.{digits}f}" if values else "-"

        print(f"\nmedian of {args.runs} runs, whole programs with windows on Xvfb (RSS after {args.play_seconds:g} s "
              f"of playing, CPU and silence heard over that time; idle RSS {args.idle_seconds:g} s after a start "
              f"without a stream)")
        print(f"| {'source':8s} | {'player':11s} | first audio ms | RSS playing MiB | CPU % of a core | "
              f"silent ms | runs without audio |")
        print("|---|---|---:|---:|---:|---:|---:|")
        for (scenario, name), runs in results.items():
            missing = sum(1 for r in runs if r[0] is None)
            print(f"| {scenario:8s} | {name:11s} | {med([r[0] for r in runs], 0):>14s} | "
                  f"{med([r[2] for r in runs], 1):>15s} | {med([r[1] for r in runs], 2):>15s} | "
                  f"{med([r[3] for r in runs], 0):>9s} | {missing:>18d} |")
        for name, values in idles.items():
            print(f"| {'idle':8s} | {name:11s} | {'-':>14s} | {med(values, 1):>15s} | {'-':>15s} | "
                  f"{'-':>9s} | {'-':>18s} |")
    finally:
        stop(xvfb)


def start_sources(args, work, port, started):
    """The sources of --whole-program by scenario: the icecast stream with and
    without burst, a live HLS stream served over HTTP, a local MP3 file."""
    sources = {"burst": f"http://127.0.0.1:{port}/live.mp3", "noburst": f"http://127.0.0.1:{port}/noburst.mp3"}
    wanted = [s for s in args.sources.split(",") if s]
    if "hls" in wanted:
        hls = os.path.join(work, "hls")
        os.makedirs(hls)
        started.append(spawn(["ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                              "sine=frequency=440:sample_rate=44100", "-ac", "2", "-c:a", "aac", "-b:a", "128k",
                              "-f", "hls", "-hls_time", "2", "-hls_list_size", "5", "-hls_flags",
                              "delete_segments", os.path.join(hls, "live.m3u8")]))
        http_port = free_port()
        started.append(subprocess.Popen(["/usr/bin/python3", "-m", "http.server", str(http_port), "--bind",
                                         "127.0.0.1", "--directory", hls], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        start_new_session=True))
        playlist = os.path.join(hls, "live.m3u8")
        if not wait_for(lambda: os.path.exists(playlist) and open(playlist).read().count("#EXTINF") >= 3, 20):
            sys.exit("the HLS stream did not start")
        sources["hls"] = f"http://127.0.0.1:{http_port}/live.m3u8"
    if "file" in wanted:
        path = os.path.join(work, "tone.mp3")
        make_tone_file(path, 120)
        sources["file"] = path
    return [(name, sources[name]) for name in wanted]


def require_programs(names):
    for name in names:
        if not shutil.which(name):
            sys.exit(f"{name} is missing: run scripts/install-deps.sh --bench")


def start_pulse(work, started):
    """PulseAudio of our own with a null sink "bench"; returns the environment
    that reaches it."""
    # PulseAudio makes its runtime folder private; icecast's user needs
    # the work folder, so the daemon gets a folder of its own.
    pulse_dir = os.path.join(work, "pulse")
    os.makedirs(pulse_dir)
    sock = os.path.join(pulse_dir, "pulse.sock")
    env = dict(os.environ, PULSE_SERVER=f"unix:{sock}", PULSE_RUNTIME_PATH=pulse_dir,
               XDG_CONFIG_HOME=os.path.join(work, "config"), HOME=work, QT_QPA_PLATFORM="offscreen")
    env.pop("DISPLAY", None)
    started.append(spawn(["pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--use-pid-file=no",
                          "--load=module-null-sink sink_name=bench",
                          f"--load=module-native-protocol-unix auth-anonymous=1 socket={sock}",
                          "--load=module-always-sink"], env))
    if not wait_for(lambda: subprocess.run(["pactl", "list", "short", "sinks"], env=env,
                                           capture_output=True).returncode == 0, 10):
        sys.exit("pulseaudio did not start")
    subprocess.run(["pactl", "set-default-sink", "bench"], env=env, check=True)
    return env


def start_icecast(work, started, mounts):
    """icecast2 on loopback with one ffmpeg-fed tone (128 kbit/s MP3) per mount
    ({"live.mp3": 440}); a 64 KiB burst, none on "noburst.mp3". Returns the port."""
    port = free_port()
    os.makedirs(os.path.join(work, "log"), mode=0o777)
    os.chmod(os.path.join(work, "log"), 0o777)
    owner = ("<changeowner><user>nobody</user><group>nogroup</group></changeowner>"
             if os.geteuid() == 0 else "")
    with open(os.path.join(work, "icecast.xml"), "w") as f:
        f.write(f"""<icecast><limits><sources>{len(mounts)}</sources><burst-on-connect>1</burst-on-connect>
<burst-size>65535</burst-size></limits><authentication><source-password>bench</source-password>
<admin-user>admin</admin-user><admin-password>bench-admin</admin-password></authentication>
<mount><mount-name>/noburst.mp3</mount-name><burst-size>0</burst-size></mount>
<hostname>127.0.0.1</hostname><listen-socket><port>{port}</port><bind-address>127.0.0.1</bind-address>
</listen-socket><fileserve>0</fileserve><paths><basedir>{work}</basedir><logdir>{work}/log</logdir>
<webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot></paths>
<logging><errorlog>error.log</errorlog><loglevel>2</loglevel></logging>
<security><chroot>0</chroot>{owner}</security></icecast>""")
    started.append(spawn(["icecast2", "-c", os.path.join(work, "icecast.xml")]))
    if not wait_for(lambda: socket.create_connection(("127.0.0.1", port), 1).close() or True, 10):
        sys.exit("icecast2 did not start")
    for mount, frequency in mounts.items():
        started.append(spawn(["ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                              f"sine=frequency={frequency}:sample_rate=44100", "-ac", "2", "-c:a", "libmp3lame",
                              "-b:a", "128k", "-content_type", "audio/mpeg", "-f", "mp3",
                              f"icecast://source:bench@127.0.0.1:{port}/{mount}"]))
    status = f"http://127.0.0.1:{port}/status-json.xsl"
    if not wait_for(lambda: urllib.request.urlopen(status, timeout=1).read().count(b".mp3") >= len(mounts), 10):
        sys.exit("the streams did not start")
    return port


def make_tone_file(path, seconds, frequency=440):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    f"sine=frequency={frequency}:sample_rate=44100:duration={seconds}", "-ac", "2",
                    "-c:a", "libmp3lame", "-b:a", "128k", path], check=True)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(here, "..", "..", "build-playback"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--play-seconds", type=float, default=None, help="20, or 10 with --whole-program")
    parser.add_argument("--only", default="", help="comma-separated player names")
    parser.add_argument("--whole-program", action="store_true",
                        help="the whole programs with their windows: Orvane, Audacious, Strawberry")
    parser.add_argument("--program", default=os.path.join(here, "..", "..", "build", "Orvane"),
                        help="Orvane's program folder (copied) for --whole-program")
    parser.add_argument("--idle-seconds", type=float, default=10)
    parser.add_argument("--sources", default="burst",
                        help="with --whole-program, comma-separated: burst, noburst (icecast burst-size 0), "
                             "hls (a live HLS stream over HTTP), file (a local MP3)")
    args = parser.parse_args()
    if args.play_seconds is None:
        args.play_seconds = 10 if args.whole_program else 20
    orvane_play = os.path.join(os.path.abspath(args.build), "tools", "playback", "orvane_play")
    require_programs(["icecast2", "ffmpeg", "pulseaudio", "parec"])
    if not args.whole_program and not os.access(orvane_play, os.X_OK):
        sys.exit(f"{orvane_play} is missing: cmake --build {args.build} --target orvane_play")

    work = tempfile.mkdtemp(prefix="orvane-bench-")
    os.chmod(work, 0o777)
    started = []
    try:
        env = start_pulse(work, started)
        port = start_icecast(work, started, {"live.mp3": 440, "noburst.mp3": 440})
        url = f"http://127.0.0.1:{port}/live.mp3"
        time.sleep(2)  # a full burst is waiting for every listener

        if args.whole_program:
            whole_program(args, work, env, start_sources(args, work, port, started))
            return
        players = {
            "orvane": [orvane_play, url, "0", "pulse"],
            "mpv": ["mpv", "--no-video", url],
            "audacious": ["audacious", "-H", url],
            "curl|mpg123": ["sh", "-c", f"curl -s {url} | mpg123 -q -o pulse -"],
        }
        wanted = [n for n in args.only.split(",") if n] or list(players)
        results = {name: [] for name in wanted}
        for run in range(args.runs):
            for name in wanted:
                if not shutil.which(players[name][0]):
                    continue
                results[name].append(measure(players[name], env, "bench.monitor", args.play_seconds))
                r = results[name][-1]
                print(f"run {run + 1} {name:12s} first audio {r[0] if r[0] is None else round(r[0])} ms"
                      f"  cpu {r[1] if r[1] is None else round(r[1], 2)} %"
                      f"  peak rss {r[2] if r[2] is None else round(r[2], 1)} MiB", flush=True)
                time.sleep(0.5)

        print(f"\nmedian of {args.runs} runs ({args.play_seconds:g} s of playing for CPU and memory)")
        print(f"{'player':12s} {'first audio ms':>15s} {'CPU % of a core':>16s} {'peak RSS MiB':>13s}")
        for name, runs in results.items():
            def med(i):
                values = [r[i] for r in runs if r[i] is not None]
                return f"{statistics.median(values):.{0 if i == 0 else 2 if i == 1 else 1}f}" if values else "-"
            missing = sum(1 for r in runs if r[0] is None)
            note = f"  ({missing} runs without audio)" if missing else ""
            print(f"{name:12s} {med(0):>15s} {med(1):>16s} {med(2):>13s}{note}")
    finally:
        for proc in reversed(started):
            stop(proc)
        if not os.environ.get("KEEP_BENCH_DIR"):
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
