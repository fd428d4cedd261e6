#!/usr/bin/env python3
"""Installs the built engine into a temporary tree and tries it as a user would.

Usage: run_install.py CHECK BUILD_DIR SOURCE_DIR [BINDIR DATADIR MANDIR PLUGINDIR]

The four directories, relative to the prefix, are those the build installs to
(default bin, share/kolvo, share/man, share/games/plugins/xboard).

CHECK is one of:
  tree     install with DESTDIR, check the installed files, then uninstall
  manual   the manual page generator on a README with every kind of marker
  options  --help, --version and refused arguments of the installed engine
  console  start the installed engine from an empty directory with a fresh
           HOME and play a short console game; check the per-user directory
           (links to the installed data, copies of the files written in
           place) and that a rebuilt book never writes the installed one
  xboard   one headless XBoard game between two installed engines started by
           the command of the plugin file (skipped without xboard/xvfb-run)
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

SKIP = 77
# Files a run creates in the data directory; never installed.
RUNTIME_FILE = re.compile(r".*\.(lrn|log|dir|pag)$")
BIN, DATA, MAN, PLUGIN = "bin", "share/kolvo", "share/man", "share/games/plugins/xboard"
VARIANTS = "chess,crazyhouse,bughouse,suicide,giveaway,losers"
# The first line XBoard requires of a plugin file (format version 0.0).
PLUGIN_HEADER = "plugin " + "sp" + "ec 0.0"
# One plugin file per search profile (XBoard installs one engine per file).
PLUGIN_FILES = {"kolvo.eng": "classic", "kolvo-modern.eng": "modern"}


def fail(msg):
    print("FAIL: " + msg)
    sys.exit(1)


def check(cond, msg):
    if not cond:
        fail(msg)


def install(build, prefix, destdir=None):
    env = dict(os.environ)
    env.pop("DESTDIR", None)
    if destdir:
        env["DESTDIR"] = destdir
    r = subprocess.run(["cmake", "--install", build, "--prefix", prefix], env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    check(r.returncode == 0, "cmake --install failed:\n" + r.stdout)
    global installed
    # The manifest the build directory keeps is shared by parallel installs;
    # the install's own report is not.
    installed = re.findall(r"^-- (?:Installing|Up-to-date): (.*)$", r.stdout, re.M)
    root = (destdir or "") + prefix
    return root


installed = []


def files_under(root):
    out = set()
    for d, _, names in os.walk(root):
        for n in names:
            out.add(os.path.relpath(os.path.join(d, n), root))
    return out


def shipped_data(source, build):
    """The installed data files, relative to the data directory, with the
    file each is installed from: data/ less the run-time files, and tables
    generated into the build directory."""
    out = {}
    data = os.path.join(source, "data")
    for f in files_under(data):
        if not RUNTIME_FILE.match(os.path.basename(f)) and not re.search(r"\.tmp$|\.own\.", f):
            out[f] = os.path.join(data, f)
    stb = os.path.join(build, "stb")
    for f in files_under(stb):
        if f.endswith(".bin"):
            out[os.path.join("stb", f)] = os.path.join(stb, f)
    return out


def run_engine(cmd, stdin_text, cwd, home, extra_env=None, timeout=120):
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    env["HOME"] = home
    if extra_env:
        env.update(extra_env)
    return subprocess.run(cmd, input=stdin_text, cwd=cwd, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, timeout=timeout)


def check_tree(build, source, tmp):
    destdir = os.path.join(tmp, "stage")
    prefix = "/usr/local"
    root = install(build, prefix, destdir)
    sources = shipped_data(source, build)
    data = {os.path.join(DATA, f) for f in sources}
    expected = {BIN + "/kolvo", MAN + "/man6/kolvo.6"} | {PLUGIN + "/" + f for f in PLUGIN_FILES} | data
    got = files_under(destdir + "/")
    got_rel = {os.path.relpath(os.path.join(destdir, g), root) for g in got}
    check(all(not g.startswith("..") for g in got_rel), "files outside the prefix: %s" % got)
    check(got_rel == expected, "installed %s, expected %s" % (sorted(got_rel), sorted(expected)))
    check(os.access(os.path.join(root, BIN, "kolvo"), os.X_OK), "kolvo is not executable")
    for f in data:
        with open(os.path.join(root, f), "rb") as a, open(sources[os.path.relpath(f, DATA)], "rb") as b:
            check(a.read() == b.read(), "%s differs from the source" % f)

    for name, profile in PLUGIN_FILES.items():
        with open(os.path.join(root, PLUGIN, name)) as f:
            eng = f.read().split("\n")
        check(eng == [PLUGIN_HEADER, prefix + "/" + BIN + "/kolvo --search " + profile, VARIANTS, ""],
              "plugin file %s: %r" % (name, eng))

    man = os.path.join(root, MAN, "man6/kolvo.6")
    with open(man) as f:
        page = f.read()
    check(re.search(r'^\.TH KOLVO 6 ', page, re.M) is not None, "manual page without .TH")
    check_manual_sections(page, os.path.join(source, "README.md"))
    if shutil.which("groff"):
        r = subprocess.run(["groff", "-t", "-man", "-Tutf8", "-ww", "-z", man],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        # Line breaking depends on the width of a terminal; markup faults do not.
        faults = [w for w in r.stderr.splitlines()
                  if not re.search(r"can't break line|cannot adjust line", w)]
        check(r.returncode == 0 and not faults, "groff warnings:\n" + r.stderr)

    # Uninstall removes the installed files and Kolvo's own directory only.
    keep = os.path.join(root, MAN, "man6/other.6")
    with open(keep, "w") as f:
        f.write("not ours\n")
    manifest = os.path.join(tmp, "manifest")
    with open(manifest, "w") as out:
        out.write("".join(p + "\n" for p in installed if os.path.isfile(p)))
    r = subprocess.run([os.path.join(source, "tools/uninstall.sh"), manifest],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    check(r.returncode == 0, "uninstall failed:\n" + r.stdout)
    left = {os.path.relpath(os.path.join(destdir, g), root) for g in files_under(destdir + "/")}
    check(left == {MAN + "/man6/other.6"}, "left after uninstall: %s" % sorted(left))
    check(not os.path.exists(os.path.join(root, DATA)), "data directory left")
    check(os.path.isdir(os.path.join(root, MAN, "man6")), "foreign directory removed")


# The sections of a manual page, in their usual order; the README's other
# user sections come between COMMANDS and FILES.
MAN_LEADING = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "COMMANDS"]
MAN_TRAILING = ["FILES", "ENVIRONMENT", "EXIT STATUS", "SEE ALSO"]
SKIP_MARK = "<!-- not in the manual -->"


def check_manual_sections(page, readme_path):
    with open(readme_path) as f:
        readme = f.read()
    sections = [s.strip('"') for s in re.findall(r"^\.SH (.*)$", page, re.M)]
    check(sections[:len(MAN_LEADING)] == MAN_LEADING and sections[-len(MAN_TRAILING):] == MAN_TRAILING,
          "manual sections %s" % sections)
    subsections = re.findall(r'^\.SS "(.*)"$', page, re.M)
    # Every README section meant for the manual is in it, where its marker
    # puts it; the developer sections are not.
    # A "###" heading under a placed section is a bold paragraph title.
    in_placed = False
    for m in re.finditer(r"^(##|###) (.*)\n(.*)", readme, re.M):
        level, heading, marker = m.group(1), m.group(2).replace("`", ""), m.group(3).strip()
        place = re.fullmatch(r"<!-- manual: ([A-Z ]+) -->", marker)
        if level == "##":
            in_placed = bool(place)
        if marker == SKIP_MARK:
            check(heading.upper() not in sections and heading not in subsections,
                  "developer section %r in the manual" % heading)
        elif level == "###" and in_placed:
            check("\\fB%s\\fR" % heading in page, "paragraph title %r missing" % heading)
        elif level == "###" or place:
            check(heading in subsections, "subsection %r missing" % heading)
        else:
            check(heading.upper() in sections, "section %r missing" % heading)
        if place:
            at = page.index('.SS "%s"' % heading)
            before = re.findall(r"^\.SH (.*)$", page[:at], re.M)
            check(before[-1].strip('"') == place.group(1), "%r is not in %s" % (heading, place.group(1)))
    see_also = page[page.index('.SH "SEE ALSO"'):].replace("\\-", "-")
    for name in ("xboard(6)", "polyglot(6)", "fairy-stockfish(6)"):
        check(name in see_also, "SEE ALSO without %s" % name)
    check("\\-\\-search" in page[page.index('.SH "OPTIONS"'):page.index('.SH "COMMANDS"')],
          "OPTIONS without --search")
    # Build and test instructions stay in the README.
    for word in ("make test", "ctest", "CMake", "check_layers", "bench_search"):
        check(word not in page, "manual page mentions %r" % word)


# A README with every kind of marker, and what its page must and must not say.
MARKED_README = """# Title

Intro text.

## Later section

Later text.

## Dev section
<!-- not in the manual -->

Dev text.

## Exit status

- `0`: success text.

## Placed section
<!-- manual: DESCRIPTION -->

Placed text.

### Placed sub

Placed sub text.

## Options

- `--flag`: flag text.

<!-- not in the manual -->

Hidden paragraph.

Shown paragraph.

### Dev sub
<!-- not in the manual -->

Dev sub text.

### User sub

User sub text.
"""
MARKED_PAGE = [
    # (page lines in this order, texts the page must not hold)
    ['.SH "DESCRIPTION"', "Intro text.", '.SS "Placed section"', "Placed text.", "\\fBPlaced sub\\fR",
     "Placed sub text.", '.SH "OPTIONS"', "\\fB\\-\\-flag\\fR", "flag text.", "Shown paragraph.",
     '.SS "User sub"', "User sub text.", '.SH "LATER SECTION"', "Later text.", '.SH "EXIT STATUS"',
     "success text."],
    ["Dev", "Hidden", '.SH "COMMANDS"', '.SH "FILES"'],
]


def check_manual(build, source, tmp):
    readme = os.path.join(tmp, "README.md")
    with open(readme, "w") as f:
        f.write(MARKED_README)
    page = os.path.join(tmp, "kolvo.6")
    r = subprocess.run([sys.executable, os.path.join(source, "tools/readme2man.py"), readme,
                        os.path.join(source, "src/interface/game.h"), page],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    check(r.returncode == 0, "readme2man failed:\n" + r.stdout)
    with open(page) as f:
        lines = f.read().split("\n")
    at = 0
    for want in MARKED_PAGE[0]:
        check(want in lines[at:], "%r missing or out of order in:\n%s" % (want, "\n".join(lines)))
        at = lines.index(want, at) + 1
    for text in MARKED_PAGE[1]:
        check(not any(text in ln for ln in lines), "%r in the page" % text)


def check_options(build, source, tmp):
    root = install(build, os.path.join(tmp, "prefix"))
    kolvo = os.path.join(root, BIN, "kolvo")
    home = os.path.join(tmp, "home")
    os.mkdir(home)
    with open(os.path.join(source, "src/interface/game.h")) as f:
        version = re.search(r'KOLVO_VERSION\s*=\s*"([^"]+)"', f.read()).group(1)
    cases = [
        # args, exit status, stdout pattern, stderr pattern
        (["--help"], 0, r"Usage: kolvo \[--help \| --version\]\n(.+\n)+", r""),
        (["-h"], 0, r"Usage: kolvo .*\n(.+\n)+", r""),
        (["--version"], 0, r"Kolvo %s \(\S+\)\n" % re.escape(version), r""),
        (["--bogus"], 2, r"", r"kolvo: unknown option '--bogus'\nUsage: kolvo .*\n(.+\n)+"),
        (["xboard"], 2, r"", r"kolvo: unknown option 'xboard'\nUsage: (.+\n)+"),
        (["--help", "--version"], 2, r"", r"kolvo: too many arguments\nUsage: (.+\n)+"),
        (["--search", "fast"], 2, r"",
         r"kolvo: unknown search profile 'fast' \(classic or modern\)\nUsage: kolvo .*\n(.+\n)+"),
        (["--search"], 2, r"", r"kolvo: unknown option '--search'\nUsage: (.+\n)+"),
        (["--search", "modern", "x"], 2, r"", r"kolvo: too many arguments\nUsage: (.+\n)+"),
    ]
    for args, status, out, err in cases:
        r = run_engine([kolvo] + args, "", tmp, home)
        check(r.returncode == status, "%s: exit %d" % (args, r.returncode))
        check(re.fullmatch(out, r.stdout) is not None, "%s: stdout %r" % (args, r.stdout))
        check(re.fullmatch(err, r.stderr) is not None, "%s: stderr %r" % (args, r.stderr))
    check(os.listdir(home) == [], "an option run touched HOME")
    # The package's version is the program's.
    with open(os.path.join(source, "debian/changelog")) as f:
        m = re.match(r"kolvo \(([^)-]+)", f.readline())
    check(m is not None and m.group(1) == version, "debian/changelog version differs")


GAME_INPUT = "new\nst 1\ne2e4\nd2d4\nquit\n"


def play_console(kolvo, cwd, home, extra_env=None):
    r = run_engine([kolvo], GAME_INPUT, cwd, home, extra_env)
    check(r.returncode == 0, "console game exit %d:\n%s" % (r.returncode, r.stderr))
    return r.stdout


def engine_moves(out):
    # Console move lines: a blank line, then the move on a line of its own.
    return re.findall(r"\n\n([a-h][1-8][a-h][1-8][qrbn]?)\n", out)


def check_console(build, source, tmp):
    prefix = os.path.join(tmp, "prefix")
    root = install(build, prefix)
    kolvo = os.path.join(root, BIN, "kolvo")
    seed = os.path.realpath(os.path.join(root, DATA))
    home = os.path.join(tmp, "home")
    empty = os.path.join(tmp, "empty")
    os.mkdir(home)
    os.mkdir(empty)
    user = os.path.join(home, ".local/share/kolvo")

    # First start: the per-user directory is made from the installed data.
    out = play_console(kolvo, empty, home)
    lines = out.split("\n")
    check(lines[0] == "Using data directory %s (created from %s)." % (user, seed),
          "first line %r" % lines[0])
    check("No configuration file!" not in out, "seeded kolvo.rc not read")
    check("No standard learn file." in out, "learning files not created at first start")
    check(len(engine_moves(out)) == 2, "engine did not answer both moves:\n" + out)
    check(out.count("Illegal move") == 0, "a move was refused:\n" + out)
    check(os.listdir(empty) == [], "files written in the current directory: %s"
          % os.listdir(empty))
    learned = {"standard.lrn", "bug.lrn", "suicide.lrn", "losers.lrn"}
    expected = set(shipped_data(source, build)) | learned
    check(files_under(user) == expected, "user directory holds %s" % sorted(files_under(user)))
    # Only the files written in place are the user's; the others are links
    # to the installed data, read where they lie.
    own = {f for f in files_under(user) if not os.path.islink(os.path.join(user, f))}
    check(own == learned | {"kolvo.rc"}, "user directory has copies of %s"
          % sorted(own - learned - {"kolvo.rc"}))
    for f in expected - own:
        check(os.readlink(os.path.join(user, f)) == os.path.join(seed, f),
              "%s links to %s" % (f, os.readlink(os.path.join(user, f))))
    check(oct(os.stat(os.path.join(home, ".local")).st_mode & 0o777) == "0o700",
          "created parent is not private")

    # Later starts use it as it is, and say so.
    with open(os.path.join(user, "kolvo.rc"), "a") as f:
        f.write("# edited by the user\n")
    out = play_console(kolvo, empty, home)
    check(out.split("\n")[0] == "Using data directory %s." % user, "second start: %r"
          % out.split("\n")[0])
    check("No standard learn file." not in out, "learning files not kept")
    with open(os.path.join(user, "kolvo.rc")) as f:
        check(f.read().endswith("# edited by the user\n"), "user's kolvo.rc replaced")

    # A rebuilt book replaces its link with the user's own file; the
    # installed book stays as it was.
    pgn = os.path.join(tmp, "games.pgn")
    with open(pgn, "w") as f:
        f.write("".join('[Event "%d"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0\n\n' % i for i in range(6)))
    with open(os.path.join(seed, "nbook.bin"), "rb") as f:
        installed_book = f.read()
    r = run_engine([kolvo], "book\n%s\n\nquit\n" % pgn, empty, home)
    check(r.returncode == 0 and "Done." in r.stdout, "book build failed:\n" + r.stdout)
    book = os.path.join(user, "nbook.bin")
    check(os.path.isfile(book) and not os.path.islink(book), "rebuilt book is not the user's file")
    with open(os.path.join(seed, "nbook.bin"), "rb") as f:
        check(f.read() == installed_book, "the installed book was written")

    # XDG_DATA_HOME chooses the place.
    xdg = os.path.join(tmp, "xdg")
    out = play_console(kolvo, empty, home, {"XDG_DATA_HOME": xdg})
    check(out.startswith("Using data directory %s/kolvo (created" % xdg), out.split("\n")[0])

    # A directory with its own kolvo.rc is used as it is: the start-up output
    # is the same as that of the engine in the build tree.
    own = os.path.join(tmp, "own")
    os.mkdir(own)
    shutil.copy(os.path.join(source, "data/kolvo.rc"), own)
    built = os.path.join(build, "kolvo")
    ref_dir = os.path.join(tmp, "ref")
    os.mkdir(ref_dir)
    shutil.copy(os.path.join(source, "data/kolvo.rc"), ref_dir)
    startup_input = "quit\n"
    a = run_engine([kolvo], startup_input, own, home)
    b = run_engine([built], startup_input, ref_dir, home)
    check(a.stdout == b.stdout and a.returncode == b.returncode == 0,
          "start-up differs with a kolvo.rc:\n%s\n---\n%s" % (a.stdout, b.stdout))
    check(sorted(os.listdir(own)) == sorted(os.listdir(ref_dir)), "files differ")

    # No usable home: the engine says so and works in the current directory.
    blocked = os.path.join(tmp, "blocked")
    with open(blocked, "w") as f:
        f.write("a file, not a directory\n")
    cwd = os.path.join(tmp, "cwd")
    os.mkdir(cwd)
    out = play_console(kolvo, cwd, blocked)
    check(out.split("\n")[0] == "Cannot create data directory %s/.local/share/kolvo: "
          "working in the current directory." % blocked, out.split("\n")[0])
    check("No configuration file!" in out and len(engine_moves(out)) == 2, out)
    check("standard.lrn" in os.listdir(cwd), "learning files not in the current directory")


def check_xboard(build, source, tmp):
    xboard = shutil.which("xboard") or shutil.which("/usr/games/xboard")
    xvfb = shutil.which("xvfb-run")
    if not xboard or not xvfb:
        print("SKIP: xboard or xvfb-run not installed")
        sys.exit(SKIP)
    root = install(build, os.path.join(tmp, "prefix"))
    # The classic profile plays the modern one, each started by its plugin file's command.
    commands = []
    for name in PLUGIN_FILES:
        with open(os.path.join(root, PLUGIN, name)) as f:
            commands.append(f.read().split("\n")[1])
        check(os.access(commands[-1].split()[0], os.X_OK),
              "plugin command %r is not the installed engine" % commands[-1])
    home = os.path.join(tmp, "home")
    os.mkdir(home)
    pgn = os.path.join(tmp, "game.pgn")
    # XBoard finds ~/.xboardrc through the password file, not HOME.
    settings = os.path.join(tmp, "xboard.rc")
    # In a session of its own, so that a timeout ends XBoard, Xvfb and the
    # engines together.
    proc = subprocess.Popen(
        [xvfb, "-a", xboard, "-noGUI", "-mm", "-mg", "1", "-tc", "0:20", "-inc", "0",
         "-adjudicateDrawMoves", "20", "-fcp", commands[0], "-scp", commands[1], "-sgf", pgn,
         "-xexit", "-saveSettingsOnExit", "false", "-settingsFile", settings],
        cwd=tmp, env=dict(os.environ, HOME=home), stdout=subprocess.PIPE,
        stderr=subprocess.STDOUT, text=True, start_new_session=True)
    try:
        said, _ = proc.communicate(timeout=240)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        said, _ = proc.communicate()
        fail("XBoard did not finish the game in 240 s:\n" + said)
    check(os.path.exists(pgn), "no game saved; xboard said:\n" + said)
    with open(pgn) as f:
        game = f.read()
    print(game)
    check(re.search(r'\[White "Kolvo [^" ]+"\]', game) and re.search(r'\[Black "Kolvo [^" ]+ modern"\]', game),
          "the engines are not Kolvo classic and Kolvo modern")
    m = re.search(r'\[Result "([^"]+)"\]', game)
    check(m and m.group(1) in ("1-0", "0-1", "1/2-1/2"), "game not finished")
    ending = re.findall(r"\{([^}]*)\}\s*(?:1-0|0-1|1/2-1/2)\s*$", game)
    check(ending, "no reason for the end of the game")
    # A loss on time is a played game too: a loaded machine can cause one.
    for bad in ("illegal", "exited", "forfeit", "crash", "error"):
        check(bad not in ending[0].lower(), "game ended badly: %s" % ending[0])
    check(re.search(r"\b5\.\s", game) is not None, "game too short")
    check(os.path.isdir(os.path.join(home, ".local/share/kolvo")), "no per-user directory")


def main():
    global BIN, DATA, MAN, PLUGIN
    what, build, source = sys.argv[1:4]
    if len(sys.argv) == 8:
        BIN, DATA, MAN, PLUGIN = sys.argv[4:8]
    tmp = tempfile.mkdtemp(prefix="kolvo-install-")
    try:
        {"tree": check_tree, "manual": check_manual, "options": check_options, "console": check_console,
         "xboard": check_xboard}[what](os.path.abspath(build), os.path.abspath(source), tmp)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    sys.stdout.flush()
    print("ok")


if __name__ == "__main__":
    main()
