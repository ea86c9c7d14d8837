#!/usr/bin/python3
"""The Windows release, run as a delegate would: unpacked from its zip into an empty folder and
started under wine in a fresh prefix on the X display of the caller (scripts/test-windows.sh runs
it under Xvfb), driven with the keyboard through xdotool.

Checks, in order: the window appears once its first frame is drawn; the splash takes a profile
typed with the keyboard and Enter, and the shell opens; the database file appears in the
application-data folder with exactly the register's schema (the Linux build's own schema check
reads it); a family added through the keyboard is in the file; an export saved through the save
step is a workbook that openpyxl reads; closing the window ends the process with status 0.
With --shots, screenshots of the screens go to that folder (at --dpi).
"""
import argparse
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import zipfile

TIMEOUT = 60.0


class Failure(Exception):
    pass


def log(text):
    print(f"release_test: {text}", flush=True)


def wait_for(what, predicate, timeout=TIMEOUT, step=0.2):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(step)


class Wine:
    def __init__(self, work, dpi):
        self.prefix = os.path.join(work, "prefix")
        self.env = dict(os.environ)
        self.env.update(
            WINEPREFIX=self.prefix,
            WINEARCH="win64",
            WINEDEBUG="-all",
            WINEDLLOVERRIDES="mscoree=;mshtml=",
        )
        self.env.pop("QT_QPA_PLATFORM", None)
        self.dpi = dpi

    def run(self, *args, check=True, **kw):
        return subprocess.run(list(args), env=self.env, check=check, **kw)

    def boot(self):
        log(f"booting a fresh prefix at {self.prefix}")
        self.run("wineboot", "-i", stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.run("wineserver", "-w")
        if self.dpi != 96:
            self.run("wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                     "/t", "REG_DWORD", "/d", str(self.dpi), "/f",
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.run("wineserver", "-w")

    def user_folder(self, *parts):
        users = os.path.join(self.prefix, "drive_c", "users")
        user = os.environ.get("USER") or "root"
        return os.path.join(users, user, *parts)

    def windows_path(self, path):
        return self.run("winepath", "-w", path, capture_output=True, text=True).stdout.strip()


def xdotool(*args, check=True):
    result = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True)
    if check and result.returncode != 0:
        raise Failure(f"xdotool {' '.join(map(str, args))}: {result.stderr.strip()}")
    return result.stdout.strip()


def find_window(name):
    out = xdotool("search", "--onlyvisible", "--name", name, check=False)
    ids = [line for line in out.splitlines() if line.strip()]
    return ids[0] if ids else None


class Screen:
    """Keyboard and pointer on the program's top-level window."""

    def __init__(self, window, shots):
        self.window = window
        self.shots = shots

    def focus(self):
        xdotool("windowfocus", "--sync", self.window, check=False)

    def type(self, text):
        self.focus()
        xdotool("type", "--delay", "40", text)

    def key(self, *keys):
        self.focus()
        for k in keys:
            xdotool("key", "--delay", "60", k)
            time.sleep(0.15)

    def click(self, x, y):
        # Wine takes a press only once it has seen the pointer arrive.
        left, top = self.position()
        xdotool("mousemove", left + x, top + y)
        time.sleep(0.3)
        xdotool("mousemove", left + x + 1, top + y)
        time.sleep(0.3)
        xdotool("click", "1")
        time.sleep(0.2)

    def position(self):
        out = xdotool("getwindowgeometry", "--shell", self.window)
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(values["X"]), int(values["Y"])

    def geometry(self):
        out = xdotool("getwindowgeometry", "--shell", self.window)
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def shot(self, name):
        if not self.shots:
            return
        os.makedirs(self.shots, exist_ok=True)
        path = os.path.join(self.shots, name + ".png")
        xwd = subprocess.run(["xwd", "-silent", "-id", self.window], capture_output=True)
        if xwd.returncode == 0 and shutil.which("convert"):
            subprocess.run(["convert", "xwd:-", path], input=xwd.stdout, check=False)
            log(f"screenshot {path}")


def read_rows(database, sql):
    # A copy: the program holds the file open, and this must not take part in its locking.
    copy = database + ".check"
    shutil.copyfile(database, copy)
    for companion in ("-wal",):
        if os.path.exists(database + companion):
            shutil.copyfile(database + companion, copy + companion)
    try:
        with sqlite3.connect(copy) as connection:
            return connection.execute(sql).fetchall()
    finally:
        for path in (copy, copy + "-wal", copy + "-shm"):
            if os.path.exists(path):
                os.remove(path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zip", required=True)
    parser.add_argument("--linux-build", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--dpi", type=int, default=96)
    parser.add_argument("--shots")
    args = parser.parse_args()

    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    app_folder = os.path.join(args.work, "unpacked")
    os.makedirs(app_folder)
    with zipfile.ZipFile(args.zip) as z:
        z.extractall(app_folder)
    exe = os.path.join(app_folder, "Velmora", "velmora.exe")
    if not os.path.isfile(exe):
        raise Failure(f"no velmora.exe in {args.zip}")

    wine = Wine(args.work, args.dpi)
    wine.boot()
    data = wine.user_folder("AppData", "Roaming", "Velmora", "Velmora")
    database = os.path.join(data, "korvane.sqlite")
    prefs = os.path.join(data, "velmora_prefs.json")

    log("starting velmora.exe")
    output = open(os.path.join(args.work, "velmora.log"), "wb")
    process = subprocess.Popen(["wine", exe], env=wine.env, cwd=args.work, stdout=output,
                               stderr=subprocess.STDOUT)
    try:
        window = wait_for("the window", lambda: find_window("^Velmora$"))
        screen = Screen(window, args.shots)
        log(f"window {window}, {screen.geometry()}")
        time.sleep(1.0)
        screen.shot(f"splash-{args.dpi}")
        run_flows(screen, wine, database, prefs, args)
        log("closing the window")
        screen.key("alt+F4")
        status = process.wait(timeout=TIMEOUT)
        if status != 0:
            raise Failure(f"velmora.exe ended with status {status}")
        log("ended with status 0")
    finally:
        if process.poll() is None:
            process.kill()
        wine.run("wineserver", "-k", check=False)
        output.close()


def schema_check(linux_build, database, work):
    """The register's schema, held to the Linux build's own check."""
    test = os.path.join(linux_build, "tests", "data", "db", "database_test")
    if not os.path.isfile(test):
        raise Failure(f"no schema check at {test} (build the Linux tests first)")
    copy = os.path.join(work, "schema-check.sqlite")
    shutil.copyfile(database, copy)
    env = dict(os.environ, VELMORA_SCHEMA_CHECK_FILE=copy, QT_QPA_PLATFORM="offscreen")
    result = subprocess.run([test, "--gtest_filter=Schema.TheStoredStatementsAreExactlyTheSchema"],
                            env=env, capture_output=True, text=True)
    if result.returncode != 0:
        raise Failure("the database file does not have the register's schema:\n" + result.stdout)


def run_flows(screen, wine, database, prefs, args):
    scale = args.dpi / 96.0
    width, height = screen.geometry()
    # Without a window manager wine keeps the frame's room at the right and the bottom of the X
    # window, and the client area at its origin.
    width -= round(8 * scale)
    height -= round(27 * scale)

    def at(x, y):
        # Client points at 96 DPI, from the window's right or bottom edge when negative.
        px = width + x * scale if x < 0 else x * scale
        py = height + y * scale if y < 0 else y * scale
        screen.click(int(px), int(py))

    def tab(index):
        # The bottom tabs, left to right: dashboard, families, aid, settings.
        screen.click(int(width * (2 * index + 1) / 8), int(height - 34 * scale))

    log("the splash takes a profile typed with the keyboard")
    screen.type("Camp A")
    screen.key("Tab")
    screen.type("Delegate B")
    screen.key("Tab")
    screen.type("0599123456")
    screen.shot(f"splash-typed-{args.dpi}")
    screen.key("Return")
    wait_for("the profile in the preferences",
             lambda: os.path.exists(prefs) and "Camp A" in open(prefs, encoding="utf-8").read())
    wait_for("the database file", lambda: os.path.exists(database))
    time.sleep(1.5)
    screen.shot(f"dashboard-{args.dpi}")
    schema_check(args.linux_build, database, args.work)
    log("the database file has the register's schema")

    log("a family added through the keyboard")
    tab(1)
    time.sleep(1.0)
    screen.shot(f"families-{args.dpi}")
    at(-94, -144)  # the floating "إضافة عائلة"
    time.sleep(1.5)
    screen.shot(f"add-family-empty-{args.dpi}")
    screen.key("Tab")  # the first field, after the back arrow
    screen.type("Family One")
    screen.key("Tab")
    screen.type("123456782")
    screen.shot(f"add-family-{args.dpi}")
    screen.key("shift+Tab", "shift+Tab", "shift+Tab")  # back to "حفظ العائلة"
    screen.key("space")
    wait_for("the family in the database file",
             lambda: read_rows(database, "SELECT head_name, head_id FROM Family") ==
             [("Family One", "123456782")])
    time.sleep(1.0)
    screen.shot(f"family-list-{args.dpi}")

    log("an export saved through the save step")
    tab(3)
    time.sleep(1.0)
    at(-186, 332)  # the tile "تصدير إلى Excel"
    time.sleep(1.5)
    screen.shot(f"export-{args.dpi}")
    at(width / scale / 2, -40)  # "تصدير واختيار مكان الحفظ"
    wait_for("the file name prompt", lambda: find_window("^اسم الملف$"))
    screen.key("Return")
    dialog = wait_for("the save dialog", lambda: find_window("^حفظ تصدير العائلات$"))
    target = os.path.join(args.work, "export.xlsx")
    time.sleep(1.0)
    Screen(dialog, None).key("End", "shift+Home")
    Screen(dialog, None).type(wine.windows_path(target))
    Screen(dialog, None).key("Return")
    wait_for("the exported workbook", lambda: os.path.exists(target) and os.path.getsize(target) > 0)
    time.sleep(1.0)
    import openpyxl
    book = openpyxl.load_workbook(target, read_only=True)
    rows = list(book.active.iter_rows(values_only=True))
    if not any(row and "Family One" in row for row in rows):
        raise Failure(f"the exported workbook lacks the family: {rows[:4]}")
    log(f"the workbook holds {len(rows)} rows, the family among them")


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print(f"release_test: FAILED: {failure}", file=sys.stderr)
        sys.exit(1)
