#!/usr/bin/env python3
"""A stand-in for the adb server and the phones behind it, for the tests of the Android provider.

The real `adb` client talks to it as it talks to its own server: 4-hex-digit length-prefixed
requests answered with OKAY or FAIL, transports selected by serial (with and without the 8-byte
transport id), the shell services (legacy and v2 packets), exec, the sync protocol (v1 and the
STA2/LST2/LIS2 forms) and streamed installs.

Each phone's shared storage is a folder on the PC (the test's own temporary folder); contacts
live in an SQLite table queried the way the contacts provider answers `content query`. Shell
command lines are split into words the way the phone's sh would split them; a line that sh
would read as more than one plain command (operators, expansions, globs, substitutions) is not
run, and is recorded as unsafe, so a test sees at once when a name could have broken out.

Every request is appended as one JSON line to the record file. The configuration file is read
again whenever it changes, so a test can plug phones in and out while the server runs.

Usage: fake_adb_server.py --config FILE --record FILE [--plain-record FILE] --port-file FILE
"""

import argparse
import json
import os
import socket
import socketserver
import sqlite3
import stat
import struct
import sys
import threading
import time

CONTACT_COLUMNS = ["_id", "raw_contact_id", "mimetype", "is_primary", "is_super_primary"] + [
    "data%d" % i for i in range(1, 16)
]

DEFAULT_FEATURES = [
    "shell_v2", "cmd", "stat_v2", "ls_v2", "fixed_push_mkdir", "apex", "abb", "abb_exec",
    "fixed_push_symlink_timestamp", "remount_shell", "track_app",
]

SYNC_MAX_DATA = 64 * 1024


# ---------------------------------------------------------------------------------------------
# The phone's sh, as far as word splitting goes.

def sh_words(line):
    """Splits a command line into words the way sh does; returns (words, problems).

    Problems name everything that would make sh do more than run one plain command with these
    words: operators, command and parameter substitution, globs, comments, unquoted newlines.
    """
    words = []
    problems = []
    word = None
    i = 0
    n = len(line)
    while i < n:
        c = line[i]
        if c in " \t":
            if word is not None:
                words.append(word)
                word = None
            i += 1
            continue
        if c == "'":
            end = line.find("'", i + 1)
            if end < 0:
                problems.append("unterminated single quote")
                word = (word or "") + line[i + 1:]
                break
            word = (word or "") + line[i + 1:end]
            i = end + 1
            continue
        if c == '"':
            i += 1
            text = ""
            closed = False
            while i < n:
                d = line[i]
                if d == '"':
                    closed = True
                    i += 1
                    break
                if d == "\\" and i + 1 < n and line[i + 1] in '$`"\\\n':
                    if line[i + 1] != "\n":
                        text += line[i + 1]
                    i += 2
                    continue
                if d in "$`":
                    problems.append("expansion %r inside double quotes" % d)
                text += d
                i += 1
            if not closed:
                problems.append("unterminated double quote")
            word = (word or "") + text
            continue
        if c == "\\":
            if i + 1 < n:
                if line[i + 1] != "\n":
                    word = (word or "") + line[i + 1]
                i += 2
            else:
                problems.append("trailing backslash")
                i += 1
            continue
        if c == "\n":
            problems.append("unquoted newline")
            if word is not None:
                words.append(word)
                word = None
            i += 1
            continue
        if c in ";&|<>()`$":
            problems.append("unquoted %r" % c)
        elif c in "*?[{}":
            problems.append("unquoted glob or brace %r" % c)
        elif c in "#~" and word is None:
            problems.append("unquoted %r at a word's start" % c)
        word = (word or "") + c
        i += 1
    if word is not None:
        words.append(word)
    return words, problems


# ---------------------------------------------------------------------------------------------
# Configuration and the phones in it.

class Phone:
    def __init__(self, entry, defaults):
        self.serial = entry["serial"]
        self.state = entry.get("state", "device")
        self.transport_id = int(entry.get("transport_id", 1))
        self.product = entry.get("product", "")
        self.model = entry.get("model", "")
        self.device = entry.get("device", "")
        self.devpath = entry.get("devpath", "usb:1-1")
        self.props = entry.get("props", {})
        self.settings = entry.get("settings", {})
        self.features = entry.get("features", defaults.get("features", DEFAULT_FEATURES))
        self.storage = entry.get("storage")
        self.tmp = entry.get("tmp")
        self.shell = entry.get("shell", {})
        self.install = entry.get("install", {"answer": "Success"})
        self.contacts = entry.get("contacts", [])
        self.contacts_file = entry.get("contacts_file")
        self.delay_ms = int(entry.get("delay_ms", 0))
        self._db = None
        self._db_lock = threading.Lock()

    def database(self):
        with self._db_lock:
            if self._db is None:
                db = sqlite3.connect(":memory:", check_same_thread=False)
                db.execute("CREATE TABLE data (%s)" % ", ".join(
                    "%s %s" % (c, "INTEGER" if c in ("_id", "raw_contact_id", "is_primary",
                                                     "is_super_primary") else "")
                    for c in CONTACT_COLUMNS))
                rows = list(self.contacts)
                if self.contacts_file:
                    with open(self.contacts_file, encoding="utf-8") as f:
                        rows.extend(json.load(f))
                for row in rows:
                    names = list(row.keys())
                    db.execute("INSERT INTO data (%s) VALUES (%s)" % (
                        ", ".join(names), ", ".join("?" * len(names))), [row[k] for k in names])
                db.commit()
                self._db = db
            return self._db


class World:
    """The configuration, read again whenever its file changes."""

    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()
        self.mtime = None
        self.phones = {}
        self.reload()

    def reload(self):
        with self.lock:
            try:
                mtime = os.stat(self.path).st_mtime_ns
            except FileNotFoundError:
                return
            if mtime == self.mtime:
                return
            with open(self.path, encoding="utf-8") as f:
                config = json.load(f)
            phones = {}
            for entry in config.get("devices", []):
                phone = Phone(entry, config)
                old = self.phones.get(phone.serial)
                if old is not None and old.contacts == phone.contacts and \
                        old.contacts_file == phone.contacts_file:
                    phone._db = old._db
                phones[phone.serial] = phone
            self.phones = phones
            self.mtime = mtime

    def listed(self):
        self.reload()
        with self.lock:
            return list(self.phones.values())

    def find(self, serial):
        self.reload()
        with self.lock:
            return self.phones.get(serial)


def hexed(text):
    return text.encode("utf-8", "surrogateescape").hex()


class Recorder:
    """Appends every record to a JSON-lines file (for people) and to a plain one (for tests):
    kind, serial, sync request, the text and the words in hex, the number of problems."""

    def __init__(self, path, plain_path):
        self.path = path
        self.plain_path = plain_path
        self.lock = threading.Lock()

    def add(self, **entry):
        entry["time"] = time.time()
        text = entry.get("command", entry.get("service", entry.get("path", entry.get("answer", ""))))
        plain = "\t".join([
            entry.get("kind", ""), entry.get("serial") or "", entry.get("request", ""), hexed(text),
            ",".join(hexed(w) for w in entry.get("words", [])), str(len(entry.get("problems", []))),
        ])
        with self.lock:
            with open(self.path, "a", encoding="utf-8", errors="surrogateescape") as f:
                f.write(json.dumps(entry, ensure_ascii=False) + "\n")
            if self.plain_path:
                with open(self.plain_path, "a", encoding="utf-8") as f:
                    f.write(plain + "\n")


# ---------------------------------------------------------------------------------------------
# The phone's files: device paths inside the storage folders, never outside them.

class PathError(Exception):
    pass


def local_path(phone, device_path):
    """The PC path behind a device path; PathError for one outside the phone's storage."""
    for prefix, root in (("/sdcard", phone.storage), ("/storage/emulated/0", phone.storage),
                         ("/data/local/tmp", phone.tmp)):
        if root is None:
            continue
        if device_path == prefix or device_path.startswith(prefix + "/"):
            rest = device_path[len(prefix):].lstrip("/")
            parts = []
            for part in rest.split("/"):
                if part in ("", "."):
                    continue
                if part == "..":
                    if not parts:
                        raise PathError(device_path)
                    parts.pop()
                    continue
                parts.append(part)
            return os.path.join(root, *parts) if parts else root
    raise PathError(device_path)


# ---------------------------------------------------------------------------------------------
# The phone's shell commands.

class ShellResult:
    def __init__(self, stdout=b"", stderr=b"", exit_code=0):
        self.stdout = stdout if isinstance(stdout, bytes) else stdout.encode("utf-8")
        self.stderr = stderr if isinstance(stderr, bytes) else stderr.encode("utf-8")
        self.exit_code = exit_code


def content_query(phone, args):
    uri = None
    projection = None
    where = None
    sort = None
    i = 0
    while i < len(args):
        option = args[i]
        value = args[i + 1] if i + 1 < len(args) else None
        if value is None:
            return ShellResult(stderr="Error: missing value for %s\n" % option, exit_code=1)
        if option == "--uri":
            uri = value
        elif option == "--projection":
            projection = value.split(":")
        elif option == "--where":
            where = value
        elif option == "--sort":
            sort = value
        else:
            return ShellResult(stderr="Error: Unknown argument: %s\n" % option, exit_code=1)
        i += 2
    if uri != "content://com.android.contacts/data":
        return ShellResult(stderr="Error while accessing provider:%s\n" % uri, exit_code=1)
    columns = projection or CONTACT_COLUMNS
    for column in columns:
        if column not in CONTACT_COLUMNS:
            return ShellResult(
                stderr="Error while accessing provider:contacts\n"
                       "java.lang.IllegalArgumentException: Invalid column %s\n" % column,
                exit_code=1)
    sql = "SELECT %s FROM data" % ", ".join(columns)
    if where:
        sql += " WHERE " + where
    if sort:
        sql += " ORDER BY " + sort
    try:
        rows = phone.database().execute(sql).fetchall()
    except sqlite3.Error as error:
        return ShellResult(stderr="Error while accessing provider:contacts\n"
                                  "android.database.sqlite.SQLiteException: %s\n" % error,
                           exit_code=1)
    if not rows:
        return ShellResult(stdout="No result found.\n")
    out = []
    for index, row in enumerate(rows):
        values = []
        for column, value in zip(columns, row):
            if value is None:
                text = "NULL"
            elif isinstance(value, bytes):
                text = "BLOB"
            else:
                text = str(value)
            values.append("%s=%s" % (column, text))
        out.append("Row: %d %s\n" % (index, ", ".join(values)))
    return ShellResult(stdout="".join(out))


def strip_options(args, known):
    flags = set()
    rest = []
    ended = False
    for arg in args:
        if not ended and arg == "--":
            ended = True
        elif not ended and arg.startswith("-") and len(arg) > 1:
            for flag in arg[1:]:
                if flag not in known:
                    raise ValueError("unknown option -%s" % flag)
                flags.add(flag)
        else:
            rest.append(arg)
    return flags, rest


def file_command(phone, words):
    name = words[0]
    try:
        if name == "mv":
            flags, paths = strip_options(words[1:], "fn")
            if len(paths) != 2:
                return ShellResult(stderr="mv: needs 2 arguments\n", exit_code=1)
            source, target = (local_path(phone, p) for p in paths)
            if not os.path.lexists(source):
                return ShellResult(stderr="mv: %s: No such file or directory\n" % paths[0],
                                   exit_code=1)
            if os.path.isdir(target):
                target = os.path.join(target, os.path.basename(source))
            os.rename(source, target)
            return ShellResult()
        if name == "rm":
            flags, paths = strip_options(words[1:], "rf")
            code = 0
            err = ""
            for path in paths:
                local = local_path(phone, path)
                if os.path.isdir(local) and not os.path.islink(local):
                    if "r" not in flags:
                        err += "rm: %s: is a directory\n" % path
                        code = 1
                        continue
                    import shutil
                    shutil.rmtree(local)
                elif os.path.lexists(local):
                    os.remove(local)
                elif "f" not in flags:
                    err += "rm: %s: No such file or directory\n" % path
                    code = 1
            return ShellResult(stderr=err, exit_code=code)
        if name == "rmdir":
            _, paths = strip_options(words[1:], "")
            for path in paths:
                os.rmdir(local_path(phone, path))
            return ShellResult()
        if name == "mkdir":
            flags, paths = strip_options(words[1:], "p")
            for path in paths:
                local = local_path(phone, path)
                if "p" in flags:
                    os.makedirs(local, exist_ok=True)
                else:
                    os.mkdir(local)
            return ShellResult()
    except PathError as error:
        return ShellResult(stderr="%s: %s: Permission denied\n" % (name, error), exit_code=1)
    except ValueError as error:
        return ShellResult(stderr="%s: %s\n" % (name, error), exit_code=1)
    except FileExistsError:
        return ShellResult(stderr="%s: File exists\n" % name, exit_code=1)
    except FileNotFoundError:
        return ShellResult(stderr="%s: No such file or directory\n" % name, exit_code=1)
    except OSError as error:
        return ShellResult(stderr="%s: %s\n" % (name, error.strerror), exit_code=1)
    return None


def install_answer(phone):
    answer = phone.install.get("answer", "Success")
    return answer


def pm_install(phone, words):
    # pm install [options] PATH
    paths = [w for w in words[2:] if not w.startswith("-")]
    if not paths:
        return ShellResult(stderr="Error: no package specified\n", exit_code=1)
    try:
        local = local_path(phone, paths[-1])
    except PathError:
        return ShellResult(stdout="Failure [INSTALL_FAILED_INVALID_URI]\n", exit_code=1)
    if not os.path.exists(local):
        return ShellResult(stdout="Failure [INSTALL_FAILED_INVALID_URI]\n", exit_code=1)
    answer = install_answer(phone)
    return ShellResult(stdout=answer + "\n", exit_code=0 if answer == "Success" else 1)


def run_shell(phone, command):
    """What the phone's shell answers to a command line; (result, words, problems)."""
    scripted = phone.shell.get(command)
    # The client's own clean-up after a push install reads nothing: "rm 'FILE' </dev/null".
    if command.endswith(" </dev/null"):
        command = command[:-len(" </dev/null")]
    words, problems = sh_words(command)
    if scripted is not None:
        return ShellResult(scripted.get("stdout", ""), scripted.get("stderr", ""),
                           scripted.get("exit", 0)), words, problems
    if problems:
        # The real sh would do something else than run these words: never guess what.
        return ShellResult(stderr="fake sh: refused: %s\n" % "; ".join(problems),
                           exit_code=126), words, problems
    if not words:
        return ShellResult(), words, problems
    if words[0] == "getprop":
        if len(words) == 1:
            text = "".join("[%s]: [%s]\n" % (k, v) for k, v in sorted(phone.props.items()))
            return ShellResult(stdout=text), words, problems
        return ShellResult(stdout=phone.props.get(words[1], "") + "\n"), words, problems
    if words[:2] == ["settings", "get"] and len(words) == 4:
        value = phone.settings.get("%s/%s" % (words[2], words[3]))
        return ShellResult(stdout=("null" if value is None else value) + "\n"), words, problems
    if words[:2] == ["content", "query"]:
        return content_query(phone, words[2:]), words, problems
    if words[:2] == ["pm", "install"]:
        return pm_install(phone, words), words, problems
    if words[0] in ("mv", "rm", "rmdir", "mkdir"):
        result = file_command(phone, words)
        if result is not None:
            return result, words, problems
    return ShellResult(stderr="/system/bin/sh: %s: inaccessible or not found\n" % words[0],
                       exit_code=127), words, problems


# ---------------------------------------------------------------------------------------------
# The connection: host requests, then the device service of the selected transport.

class Closed(Exception):
    pass


def read_exact(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise Closed()
        data += chunk
    return data


def okay(sock, payload=None):
    if payload is None:
        sock.sendall(b"OKAY")
    else:
        data = payload.encode("utf-8") if isinstance(payload, str) else payload
        sock.sendall(b"OKAY" + b"%04x" % len(data) + data)


def fail(sock, message):
    data = message.encode("utf-8")
    sock.sendall(b"FAIL" + b"%04x" % len(data) + data)


def devices_text(phones, long_listing):
    lines = []
    for phone in phones:
        if not long_listing:
            lines.append("%s\t%s\n" % (phone.serial, phone.state))
            continue
        line = "%-22s %s" % (phone.serial, phone.state)
        if phone.devpath:
            line += " " + phone.devpath
        if phone.state == "device":
            if phone.product:
                line += " product:" + phone.product
            if phone.model:
                line += " model:" + "".join(c if c.isalnum() else "_" for c in phone.model)
            if phone.device:
                line += " device:" + phone.device
        line += " transport_id:%d" % phone.transport_id
        lines.append(line + "\n")
    return "".join(lines)


class Handler(socketserver.BaseRequestHandler):
    def setup(self):
        self.world = self.server.world
        self.recorder = self.server.recorder

    def read_request(self):
        length = int(read_exact(self.request, 4), 16)
        return read_exact(self.request, length).decode("utf-8", "surrogateescape")

    def handle(self):
        try:
            self.serve()
        except (Closed, ConnectionError, BrokenPipeError):
            pass

    def select(self, serial):
        phone = self.world.find(serial)
        if phone is None:
            fail(self.request, "device '%s' not found" % serial)
            return None
        if phone.state == "unauthorized":
            fail(self.request, "device unauthorized.\nThis adb server's $ADB_VENDOR_KEYS is not set\n"
                               "Try 'adb kill-server' if that seems wrong.\n"
                               "Otherwise check for a confirmation dialog on your device.")
            return None
        if phone.state != "device":
            fail(self.request, "device offline")
            return None
        return phone

    def any_phone(self):
        ready = [p for p in self.world.listed() if p.state == "device"]
        if not ready:
            fail(self.request, "no devices/emulators found")
            return None
        if len(ready) > 1:
            fail(self.request, "more than one device/emulator")
            return None
        return ready[0]

    def serve(self):
        sock = self.request
        phone = None
        while True:
            service = self.read_request()
            self.recorder.add(kind="request", service=service,
                              serial=phone.serial if phone else None)
            if phone is None:
                if service == "host:version":
                    okay(sock, "%04x" % 41)
                    return
                if service in ("host:devices", "host:devices-l"):
                    okay(sock, devices_text(self.world.listed(), service.endswith("-l")))
                    return
                if service == "host:kill":
                    okay(sock)
                    return
                if service.startswith("host-serial:") and service.endswith(":features"):
                    serial = service[len("host-serial:"):-len(":features")]
                    found = self.select(serial)
                    if found:
                        okay(sock, ",".join(found.features))
                    return
                if service == "host:host-features":
                    okay(sock, "shell_v2,cmd,stat_v2,ls_v2,fixed_push_mkdir,apex,abb,abb_exec")
                    return
                if service.startswith("host:transport:") or service.startswith("host:tport:serial:"):
                    with_id = service.startswith("host:tport:")
                    serial = service.split(":", 3)[-1] if with_id else service[len("host:transport:"):]
                    phone = self.select(serial)
                    if phone is None:
                        return
                    okay(sock)
                    if with_id:
                        sock.sendall(struct.pack("<Q", phone.transport_id))
                    continue
                if service in ("host:transport-any", "host:transport-usb", "host:tport:any",
                               "host:tport:usb"):
                    phone = self.any_phone()
                    if phone is None:
                        return
                    okay(sock)
                    if service.startswith("host:tport:"):
                        sock.sendall(struct.pack("<Q", phone.transport_id))
                    continue
                fail(sock, "unknown host service")
                return
            # A transport is selected: the rest is for the phone.
            if phone.delay_ms:
                time.sleep(phone.delay_ms / 1000.0)
            if service == "host:features":
                okay(sock, ",".join(phone.features))
                return
            if service.startswith("shell"):
                self.shell(phone, service)
                return
            if service.startswith("exec:"):
                self.exec(phone, service[len("exec:"):])
                return
            if service.startswith("abb_exec:"):
                self.abb_exec(phone, service[len("abb_exec:"):].split("\0"))
                return
            if service == "sync:":
                okay(sock)
                self.sync(phone)
                return
            fail(sock, "closed")
            return

    # -- shell and exec ------------------------------------------------------------------------

    def shell(self, phone, service):
        head, _, command = service.partition(":")
        options = head.split(",")[1:]
        result, words, problems = run_shell(phone, command)
        self.recorder.add(kind="shell", serial=phone.serial, service=head, command=command,
                          words=words, problems=problems)
        sock = self.request
        okay(sock)
        if "v2" in options:
            def packet(kind, data):
                sock.sendall(struct.pack("<BI", kind, len(data)) + data)
            if result.stdout:
                packet(1, result.stdout)
            if result.stderr:
                packet(2, result.stderr)
            packet(3, bytes([result.exit_code & 0xFF]))
        else:
            sock.sendall(result.stdout + result.stderr)
        sock.shutdown(socket.SHUT_WR)
        self.drain()

    def drain(self):
        self.request.settimeout(2)
        try:
            while self.request.recv(65536):
                pass
        except OSError:
            pass

    def streamed_install(self, phone, words, record_kind):
        # ... install -S SIZE [options]: the package arrives on the connection itself.
        size = None
        if "-S" in words:
            size = int(words[words.index("-S") + 1])
        self.recorder.add(kind=record_kind, serial=phone.serial, words=words)
        sock = self.request
        okay(sock)
        received = 0
        if size is not None:
            while received < size:
                chunk = sock.recv(min(65536, size - received))
                if not chunk:
                    break
                received += len(chunk)
        answer = install_answer(phone)
        self.recorder.add(kind="install", serial=phone.serial, size=received, answer=answer)
        sock.sendall((answer + "\n").encode("utf-8"))
        sock.shutdown(socket.SHUT_WR)
        self.drain()

    def exec(self, phone, command):
        words, problems = sh_words(command)
        if words[:3] == ["cmd", "package", "install"]:
            self.streamed_install(phone, words, "exec")
            return
        result, words, problems = run_shell(phone, command)
        self.recorder.add(kind="exec", serial=phone.serial, command=command, words=words,
                          problems=problems)
        okay(self.request)
        self.request.sendall(result.stdout)
        self.request.shutdown(socket.SHUT_WR)
        self.drain()

    def abb_exec(self, phone, words):
        if words[:2] == ["package", "install"]:
            self.streamed_install(phone, words, "abb_exec")
            return
        self.recorder.add(kind="abb_exec", serial=phone.serial, words=words)
        fail(self.request, "unsupported")

    # -- sync ----------------------------------------------------------------------------------

    def sync(self, phone):
        sock = self.request
        while True:
            header = read_exact(sock, 8)
            ident, length = header[:4], struct.unpack("<I", header[4:])[0]
            if ident == b"QUIT":
                return
            if length > 1024:
                sync_fail(sock, "path too long")
                return
            path = read_exact(sock, length).decode("utf-8", "surrogateescape")
            self.recorder.add(kind="sync", serial=phone.serial, request=ident.decode(), path=path)
            if ident == b"STAT":
                self.sync_stat_v1(phone, path)
            elif ident in (b"STA2", b"LST2"):
                self.sync_stat_v2(phone, path, follow=ident == b"STA2")
            elif ident == b"LIST":
                self.sync_list(phone, path, v2=False)
            elif ident == b"LIS2":
                self.sync_list(phone, path, v2=True)
            elif ident == b"RECV":
                self.sync_recv(phone, path)
            elif ident == b"SEND":
                self.sync_send(phone, path)
            else:
                sync_fail(sock, "unknown sync request")
                return

    def lstat(self, phone, path, follow=False):
        try:
            local = local_path(phone, path)
            return os.stat(local) if follow else os.lstat(local)
        except (PathError, OSError):
            return None

    def sync_stat_v1(self, phone, path):
        st = self.lstat(phone, path)
        if st is None:
            self.request.sendall(b"STAT" + struct.pack("<III", 0, 0, 0))
        else:
            self.request.sendall(b"STAT" + struct.pack("<III", st.st_mode, min(st.st_size, 0xFFFFFFFF),
                                                       int(st.st_mtime)))

    def sync_stat_v2(self, phone, path, follow):
        st = self.lstat(phone, path, follow)
        if st is None:
            self.request.sendall(b"STA2" + struct.pack("<IQQIIIIQqqq", 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0))
        else:
            self.request.sendall(b"STA2" + struct.pack(
                "<IQQIIIIQqqq", 0, st.st_dev, st.st_ino, st.st_mode, st.st_nlink, 1000, 1000,
                st.st_size, int(st.st_atime), int(st.st_mtime), int(st.st_ctime)))

    def sync_list(self, phone, path, v2):
        sock = self.request
        try:
            local = local_path(phone, path)
            names = [".", ".."] + sorted(os.listdir(local))
        except (PathError, OSError):
            names = []
        for name in names:
            st = self.lstat(phone, path.rstrip("/") + "/" + name) if name not in (".", "..") else \
                os.stat(local if name == "." else os.path.dirname(local) or local)
            if st is None:
                continue
            raw = name.encode("utf-8", "surrogateescape")
            if v2:
                sock.sendall(b"DNT2" + struct.pack(
                    "<IQQIIIIQqqqI", 0, st.st_dev, st.st_ino, st.st_mode, st.st_nlink, 1000, 1000,
                    st.st_size, int(st.st_atime), int(st.st_mtime), int(st.st_ctime), len(raw)) + raw)
            else:
                sock.sendall(b"DENT" + struct.pack("<IIII", st.st_mode, min(st.st_size, 0xFFFFFFFF),
                                                   int(st.st_mtime), len(raw)) + raw)
        if v2:
            sock.sendall(b"DONE" + bytes(struct.calcsize("<IQQIIIIQqqqI")))
        else:
            sock.sendall(b"DONE" + bytes(16))

    def sync_recv(self, phone, path):
        sock = self.request
        try:
            local = local_path(phone, path)
            with open(local, "rb") as f:
                data = f.read()
        except PathError:
            sync_fail(sock, "Permission denied")
            return
        except IsADirectoryError:
            sync_fail(sock, "Is a directory")
            return
        except OSError as error:
            sync_fail(sock, error.strerror or "No such file or directory")
            return
        for offset in range(0, len(data), SYNC_MAX_DATA):
            chunk = data[offset:offset + SYNC_MAX_DATA]
            sock.sendall(b"DATA" + struct.pack("<I", len(chunk)) + chunk)
        sock.sendall(b"DONE" + struct.pack("<I", 0))

    def sync_send(self, phone, entry):
        sock = self.request
        path, _, mode = entry.rpartition(",")
        data = b""
        mtime = 0
        while True:
            header = read_exact(sock, 8)
            ident, length = header[:4], struct.unpack("<I", header[4:])[0]
            if ident == b"DATA":
                if length > SYNC_MAX_DATA:
                    sync_fail(sock, "data chunk too large")
                    return
                data += read_exact(sock, length)
            elif ident == b"DONE":
                mtime = length
                break
            else:
                sync_fail(sock, "unexpected %r in SEND" % ident)
                return
        try:
            local = local_path(phone, path)
            parent = os.path.dirname(local)
            if not os.path.isdir(parent):
                raise FileNotFoundError()
            with open(local, "wb") as f:
                f.write(data)
            if mtime:
                os.utime(local, (mtime, mtime))
        except PathError:
            sync_fail(sock, "couldn't create file: Permission denied")
            return
        except OSError as error:
            sync_fail(sock, "couldn't create file: %s" % (error.strerror or "No such file or directory"))
            return
        self.recorder.add(kind="pushed", serial=phone.serial, path=path, size=len(data))
        sock.sendall(b"OKAY" + struct.pack("<I", 0))


def sync_fail(sock, message):
    data = message.encode("utf-8")
    sock.sendall(b"FAIL" + struct.pack("<I", len(data)) + data)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--config", required=True)
    parser.add_argument("--record", required=True)
    parser.add_argument("--plain-record")
    parser.add_argument("--port-file", required=True)
    options = parser.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    server.world = World(options.config)
    server.recorder = Recorder(options.record, options.plain_record)
    port = server.server_address[1]
    temporary = options.port_file + ".part"
    with open(temporary, "w") as f:
        f.write("%d\n" % port)
    os.replace(temporary, options.port_file)
    try:
        server.serve_forever(poll_interval=0.1)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
