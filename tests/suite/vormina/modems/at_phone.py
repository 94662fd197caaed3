#!/usr/bin/env python3
"""A simulated phone that speaks AT commands on a unix socket, for tests of the modem provider.

    at_phone.py FOLDER

listens on FOLDER/modem.sock (the modem port that ModemManager opens) and on
FOLDER/control.sock (one command per line, answered with "ok" or "error ..."), and writes
every command it gets and every PDU it sends or receives to FOLDER/at.log, one line each:

    CMD <command as received>
    SUBMIT mr=<n> to=<number> srr=<0|1> vpf=<0-3> vp=<hex> dcs=<hex> udh=<hex> text=<text>
    REPORT mr=<n> to=<number> status=<n>

Control commands: ring NUMBER | remote-answer | remote-busy | remote-hangup | answer-mode auto|manual
| ussd-answer TEXT | ussd-more TEXT | ussd-refuse | sms-refuse CODE | report MR [STATUS] | quit.

Only the standard library is used; every thread is a daemon thread and the process ends on
"quit", on SIGTERM, or when its standard input reaches its end (the test that started it and
held the other end of the pipe has gone).
"""

import os
import socket
import sys
import threading
import time

GSM7 = ("@\u00a3$\u00a5\u00e8\u00e9\u00f9\u00ec\u00f2\u00e7\n\u00d8\u00f8\r\u00c5\u00e5"
        "\u0394_\u03a6\u0393\u039b\u03a9\u03a0\u03a8\u03a3\u0398\u039e\u00a0\u00c6\u00e6\u00df\u00c9"
        " !\"#\u00a4%&'()*+,-./0123456789:;<=>?"
        "\u00a1ABCDEFGHIJKLMNOPQRSTUVWXYZ\u00c4\u00d6\u00d1\u00dc\u00a7"
        "\u00bfabcdefghijklmnopqrstuvwxyz\u00e4\u00f6\u00f1\u00fc\u00e0")
GSM7_EXT = {0x0A: "\f", 0x14: "^", 0x28: "{", 0x29: "}", 0x2F: "\\", 0x3C: "[", 0x3D: "~",
            0x3E: "]", 0x40: "|", 0x65: "\u20ac"}


def unpack_septets(data, count, skip_bits=0):
    septets = []
    bits = 0
    acc = 0
    bit_pos = 0
    for byte in data:
        acc |= byte << bits
        bits += 8
        while bits >= 7:
            if bit_pos >= skip_bits:
                septets.append(acc & 0x7F)
            else:
                bit_pos += 7
            acc >>= 7
            bits -= 7
    return septets[:count]


def septets_to_text(septets):
    out = []
    escape = False
    for s in septets:
        if escape:
            out.append(GSM7_EXT.get(s, "?"))
            escape = False
        elif s == 0x1B:
            escape = True
        else:
            out.append(GSM7[s])
    return "".join(out)


def decode_number(digits_len, type_octet, raw):
    digits = ""
    for byte in raw:
        for nibble in (byte & 0x0F, byte >> 4):
            if nibble == 0x0F:
                continue
            digits += "0123456789*#abc"[nibble] if nibble < 15 else ""
    digits = digits[:digits_len]
    return ("+" if type_octet == 0x91 else "") + digits


def encode_number(number):
    international = number.startswith("+")
    digits = number.lstrip("+")
    if len(digits) % 2:
        digits += "F"
    raw = bytes(int(digits[i + 1], 16) << 4 | int(digits[i], 16) for i in range(0, len(digits), 2))
    return len(number.lstrip("+")), 0x91 if international else 0x81, raw


def decode_submit(pdu):
    """The fields of an SMS-SUBMIT TPDU given with its SMSC prefix."""
    data = bytes.fromhex(pdu)
    smsc_len = data[0]
    smsc = b""
    if smsc_len:
        smsc = data[1:1 + smsc_len]
    i = 1 + smsc_len
    first = data[i]
    mr = data[i + 1]
    da_len = data[i + 2]
    da_type = data[i + 3]
    da_bytes = (da_len + 1) // 2
    to = decode_number(da_len, da_type, data[i + 4:i + 4 + da_bytes])
    i += 4 + da_bytes
    pid = data[i]
    dcs = data[i + 1]
    i += 2
    vpf = (first >> 3) & 3
    vp = b""
    if vpf == 2:
        vp = data[i:i + 1]
        i += 1
    elif vpf in (1, 3):
        vp = data[i:i + 7]
        i += 7
    udl = data[i]
    ud = data[i + 1:]
    udh = b""
    text = ""
    udhi = bool(first & 0x40)
    alphabet = (dcs >> 2) & 3 if (dcs & 0xC0) == 0 else (1 if (dcs & 0xF4) == 0xF4 else 0)
    if udhi:
        udh_len = ud[0]
        udh = ud[1:1 + udh_len]
    if alphabet == 0:
        skip = ((len(udh) + 1) * 8 + 6) // 7 * 7 if udhi else 0
        septets = unpack_septets(ud, udl, skip)
        text = septets_to_text(septets[: udl - (skip // 7)] if udhi else septets)
    elif alphabet == 2:
        body = ud[len(udh) + 1:] if udhi else ud
        body = body[: udl - (len(udh) + 1 if udhi else 0)]
        text = body.decode("utf-16-be", errors="replace")
    else:
        body = ud[len(udh) + 1:] if udhi else ud
        text = body.hex()
    return {"first": first, "mr": mr, "to": to, "pid": pid, "dcs": dcs, "vpf": vpf, "vp": vp.hex(),
            "udh": udh.hex(), "text": text, "smsc": smsc.hex()}


def status_report_pdu(mr, number, status):
    """An SMS-STATUS-REPORT TPDU with an empty SMSC prefix, as hex."""
    digits_len, type_octet, raw = encode_number(number)
    stamp = bytes.fromhex("62210141000000")  # 2026-12-10 14:00:00, semi-octets
    tpdu = bytes([0x06, mr, digits_len, type_octet]) + raw + stamp + stamp + bytes([status])
    return "00" + tpdu.hex().upper(), len(tpdu)


class Phone:
    def __init__(self, folder):
        self.folder = folder
        self.lock = threading.RLock()
        self.log_file = open(os.path.join(folder, "at.log"), "a", buffering=1, encoding="utf-8")
        self.clients = []
        self.calls = []  # dicts: id, dir (0 out, 1 in), stat (CLCC), number
        self.next_call = 1
        self.answer_mode = "auto"
        self.ussd_answer = "Your balance is 5.00"
        self.ussd_kind = "answer"  # answer, more, refuse
        self.sms_refuse = None
        self.next_mr = 1
        self.sent = {}  # mr -> number
        self.cops_format = 0
        self.charset = "IRA"
        self.cnmi = "2,1,0,1,0"
        self.echo = True
        self.stop = threading.Event()

    def log(self, line):
        with self.lock:
            self.log_file.write(line + "\n")

    def broadcast(self, text):
        with self.lock:
            for client in list(self.clients):
                try:
                    client.sendall(text.encode("latin-1", errors="replace"))
                except OSError:
                    pass

    # Calls --------------------------------------------------------------------------------
    def clcc(self):
        lines = []
        for call in self.calls:
            lines.append('+CLCC: %d,%d,%d,0,0,"%s",%d' % (
                call["id"], call["dir"], call["stat"], call["number"],
                145 if call["number"].startswith("+") else 129))
        return lines

    def start_outgoing(self, number):
        call = {"id": self.next_call, "dir": 0, "stat": 2, "number": number}
        self.next_call += 1
        self.calls.append(call)
        if self.answer_mode == "auto":
            def progress():
                time.sleep(0.2)
                with self.lock:
                    if call in self.calls:
                        call["stat"] = 3
                time.sleep(0.3)
                with self.lock:
                    if call in self.calls:
                        call["stat"] = 0
            threading.Thread(target=progress, daemon=True).start()
        else:
            call["stat"] = 3

    def ring(self, number):
        with self.lock:
            call = {"id": self.next_call, "dir": 1, "stat": 4, "number": number}
            self.next_call += 1
            self.calls.append(call)

        def ringing():
            while not self.stop.is_set():
                with self.lock:
                    if call not in self.calls or call["stat"] != 4:
                        return
                self.broadcast('\r\nRING\r\n\r\n+CLIP: "%s",%d,,,,0\r\n' % (
                    number, 145 if number.startswith("+") else 129))
                time.sleep(2.0)
        threading.Thread(target=ringing, daemon=True).start()

    def end_calls(self, code):
        with self.lock:
            had = bool(self.calls)
            self.calls = []
        if had and code:
            self.broadcast("\r\n%s\r\n" % code)

    # Commands -----------------------------------------------------------------------------
    def handle(self, line):
        """(lines, final) for one command; final None when the command answers itself later."""
        up = line.upper()
        if up in ("AT", "ATZ", "AT&F", "ATQ0", "ATV1", "ATX4", "AT&C1", "ATS0=0", "AT&D2") or \
                up.startswith("ATE"):
            if up.startswith("ATE"):
                self.echo = up != "ATE0"
            return [], "OK"
        if up == "ATI" or up == "AT+GCAP":
            return ["+GCAP: +CGSM,+DS"] if up == "AT+GCAP" else ["Simulated phone"], "OK"
        if up in ("AT+CGMI", "AT+GMI"):
            return ["Simulated Phones"], "OK"
        if up in ("AT+CGMM", "AT+GMM"):
            return ["SP-1 Voice"], "OK"
        if up in ("AT+CGMR", "AT+GMR"):
            return ["1.0.7"], "OK"
        if up in ("AT+CGSN", "AT+GSN"):
            return ["490154203237518"], "OK"
        if up == "AT+CIMI":
            return ["001010123456789"], "OK"
        if up == "AT+CPIN?":
            return ["+CPIN: READY"], "OK"
        if up == "AT+CNUM":
            return ['+CNUM: "","+15550001111",145'], "OK"
        if up.startswith("AT+CREG") or up.startswith("AT+CGREG"):
            name = "+CGREG" if "CGREG" in up else "+CREG"
            if up.endswith("?"):
                return ["%s: 2,1,\"0001\",\"0001\"" % name], "OK"
            if up.endswith("=?"):
                return ["%s: (0-2)" % name], "OK"
            return [], "OK"
        if up.startswith("AT+COPS"):
            if up == "AT+COPS?":
                if self.cops_format == 2:
                    return ['+COPS: 0,2,"00101",2'], "OK"
                return ['+COPS: 0,0,"SimNet",2'], "OK"
            if up.startswith("AT+COPS=3,"):
                self.cops_format = int(up.split(",")[1])
                return [], "OK"
            if up == "AT+COPS=?":
                return ['+COPS: (2,"SimNet","SimNet","00101",2),,(0-4),(0-2)'], "OK"
            return [], "OK"
        if up == "AT+CSQ":
            return ["+CSQ: 20,99"], "OK"
        if up == "AT+CESQ=?":
            return ["+CESQ: (0-63,99),(0-7,99),(0-96,255),(0-49,255),(0-34,255),(0-97,255)"], "OK"
        if up == "AT+WS46=?":
            return ["+WS46: (12,22)"], "OK"
        if up == "AT+WS46?":
            return ["+WS46: 12"], "OK"
        if up == "AT+CESQ":
            return ["+CESQ: 30,0,255,255,255,255"], "OK"
        if up.startswith("AT+CFUN"):
            if up == "AT+CFUN?":
                return ["+CFUN: 1"], "OK"
            if up == "AT+CFUN=?":
                return ["+CFUN: (0,1,4),(0)"], "OK"
            return [], "OK"
        if up.startswith("AT+CMEE") or up.startswith("AT+CLIP") or up.startswith("AT+CCWA") or \
                up.startswith("AT+CRC") or up.startswith("AT+CVHU") or up.startswith("AT+CSSN") or \
                up.startswith("AT+COLP"):
            if up.endswith("=?"):
                return [], "OK"
            if up.endswith("?"):
                return ["%s: 1" % up[2:-1]], "OK"
            return [], "OK"
        if up.startswith("AT+CSCS"):
            if up == "AT+CSCS=?":
                return ['+CSCS: ("IRA","GSM")'], "OK"
            if up == "AT+CSCS?":
                return ['+CSCS: "%s"' % self.charset], "OK"
            self.charset = line.split("=", 1)[1].strip('"')
            return [], "OK"
        if up.startswith("AT+CMGF"):
            if up == "AT+CMGF=?":
                return ["+CMGF: (0,1)"], "OK"
            if up == "AT+CMGF?":
                return ["+CMGF: 0"], "OK"
            return [], "OK"
        if up.startswith("AT+CSMS"):
            if up.endswith("?"):
                return ["+CSMS: 0,1,1,1"], "OK"
            return ["+CSMS: 1,1,1"], "OK"
        if up.startswith("AT+CPMS"):
            if up == "AT+CPMS=?":
                return ['+CPMS: ("ME","SM"),("ME","SM"),("ME","SM")'], "OK"
            if up == "AT+CPMS?":
                return ['+CPMS: "ME",0,20,"ME",0,20,"ME",0,20'], "OK"
            return ["+CPMS: 0,20,0,20,0,20"], "OK"
        if up.startswith("AT+CNMI"):
            if up == "AT+CNMI=?":
                return ["+CNMI: (0-2),(0-3),(0,2),(0-2),(0,1)"], "OK"
            if up == "AT+CNMI?":
                return ["+CNMI: " + self.cnmi], "OK"
            self.cnmi = up.split("=", 1)[1]
            return [], "OK"
        if up.startswith("AT+CMGL"):
            return [], "OK"
        if up.startswith("AT+CMGD") or up.startswith("AT+CNMA"):
            return [], "OK"
        if up.startswith("AT+CSCA"):
            if up == "AT+CSCA?":
                return ['+CSCA: "+15550009999",145'], "OK"
            return [], "OK"
        if up == "AT+CLCC=?":
            return [], "OK"
        if up == "AT+CLCC":
            with self.lock:
                return self.clcc(), "OK"
        if up.startswith("ATD") and up.endswith(";"):
            with self.lock:
                if any(call["stat"] in (0, 2, 3) for call in self.calls):
                    return [], "ERROR"
                self.start_outgoing(line[3:-1])
            return [], "OK"
        if up == "ATA":
            with self.lock:
                for call in self.calls:
                    if call["stat"] in (4, 5):
                        call["stat"] = 0
                        return [], "OK"
            return [], "NO CARRIER"
        if up in ("AT+CHUP", "ATH", "ATH0"):
            with self.lock:
                self.calls = []
            return [], "OK"
        if up.startswith("AT+CHLD="):
            # 0: end the waiting call; 1: end the active calls; 1x: end call x.
            argument = up.split("=", 1)[1]
            with self.lock:
                if argument == "0":
                    self.calls = [call for call in self.calls if call["stat"] not in (4, 5)]
                elif argument == "1":
                    self.calls = [call for call in self.calls if call["stat"] != 0]
                elif argument.startswith("1") and argument[1:].isdigit():
                    self.calls = [call for call in self.calls if call["id"] != int(argument[1:])]
            return [], "OK"
        if up.startswith("AT+CUSD"):
            return self.cusd(line)
        return [], "ERROR"

    def cusd(self, line):
        up = line.upper()
        if up == "AT+CUSD=?":
            return ["+CUSD: (0-2)"], "OK"
        if up == "AT+CUSD?":
            return ["+CUSD: 1"], "OK"
        args = line.split("=", 1)[1] if "=" in line else ""
        parts = args.split(",")
        if parts[0] == "2":
            return [], "OK"
        if len(parts) < 2:
            return [], "OK"
        with self.lock:
            kind = self.ussd_kind
            answer = self.ussd_answer
        if kind == "refuse":
            return [], "+CME ERROR: 30"

        def later():
            time.sleep(0.1)
            self.broadcast('\r\n+CUSD: %d,"%s",15\r\n' % (1 if kind == "more" else 0, answer))
        threading.Thread(target=later, daemon=True).start()
        return [], "OK"

    def submit(self, pdu_hex):
        try:
            fields = decode_submit(pdu_hex)
        except (IndexError, ValueError) as error:
            self.log("BADPDU %s %s" % (pdu_hex, error))
            return "+CMS ERROR: 304"
        with self.lock:
            refuse = self.sms_refuse
            self.sms_refuse = None
            mr = self.next_mr
            self.next_mr = (self.next_mr + 1) % 256
            self.sent[mr] = fields["to"]
        self.log("SUBMIT mr=%d to=%s srr=%d vpf=%d vp=%s dcs=%02x pid=%02x smsc=%s udh=%s text=%s" % (
            mr, fields["to"], 1 if fields["first"] & 0x20 else 0, fields["vpf"], fields["vp"] or "-",
            fields["dcs"], fields["pid"], fields["smsc"] or "-", fields["udh"] or "-", fields["text"]))
        if refuse is not None:
            return "+CMS ERROR: %s" % refuse
        return "+CMGS: %d\r\n\r\nOK" % mr

    def report(self, mr, status):
        with self.lock:
            number = self.sent.get(mr, "+15550000000")
        pdu, length = status_report_pdu(mr, number, status)
        self.log("REPORT mr=%d to=%s status=%d" % (mr, number, status))
        self.broadcast("\r\n+CDS: %d\r\n%s\r\n" % (length, pdu))

    # Sockets ------------------------------------------------------------------------------
    def serve_client(self, client):
        with self.lock:
            self.clients.append(client)
        buffer = b""
        pdu_mode = False
        try:
            while not self.stop.is_set():
                data = client.recv(4096)
                if not data:
                    break
                buffer += data
                while True:
                    if pdu_mode:
                        end = buffer.find(b"\x1a")
                        if end < 0:
                            if b"\x1b" in buffer:  # escape cancels the message
                                buffer = b""
                                pdu_mode = False
                                client.sendall(b"\r\nOK\r\n")
                            break
                        pdu = buffer[:end].decode("latin-1").strip()
                        buffer = buffer[end + 1:]
                        pdu_mode = False
                        client.sendall(("\r\n%s\r\n" % self.submit(pdu)).encode("latin-1"))
                        continue
                    end = buffer.find(b"\r")
                    if end < 0:
                        break
                    line = buffer[:end].decode("latin-1").strip()
                    buffer = buffer[end + 1:].lstrip(b"\n")
                    if not line:
                        continue
                    self.log("CMD " + line)
                    if line.upper().startswith("AT+CMGS="):
                        pdu_mode = True
                        client.sendall(b"\r\n> ")
                        continue
                    lines, final = self.handle(line)
                    reply = "".join("\r\n%s\r\n" % text for text in lines)
                    if final is not None:
                        reply += "\r\n%s\r\n" % final
                    client.sendall(reply.encode("latin-1", errors="replace"))
        except OSError:
            pass
        finally:
            with self.lock:
                if client in self.clients:
                    self.clients.remove(client)
            client.close()

    def control(self, line):
        words = line.split(" ", 1)
        command = words[0]
        argument = words[1] if len(words) > 1 else ""
        if command == "ring":
            self.ring(argument)
        elif command == "remote-answer":
            with self.lock:
                for call in self.calls:
                    if call["dir"] == 0:
                        call["stat"] = 0
        elif command == "remote-busy":
            self.end_calls("BUSY")
        elif command == "remote-hangup":
            self.end_calls("NO CARRIER")
        elif command == "answer-mode":
            self.answer_mode = argument
        elif command in ("ussd-answer", "ussd-more"):
            with self.lock:
                self.ussd_kind = "answer" if command == "ussd-answer" else "more"
                self.ussd_answer = argument
        elif command == "ussd-refuse":
            with self.lock:
                self.ussd_kind = "refuse"
        elif command == "sms-refuse":
            with self.lock:
                self.sms_refuse = argument or "500"
        elif command == "report":
            args = argument.split()
            self.report(int(args[0]), int(args[1]) if len(args) > 1 else 0)
        elif command == "quit":
            self.stop.set()
        else:
            return "error unknown command"
        return "ok"

    def serve_control(self, client):
        buffer = b""
        try:
            while not self.stop.is_set():
                data = client.recv(4096)
                if not data:
                    break
                buffer += data
                while b"\n" in buffer:
                    line, buffer = buffer.split(b"\n", 1)
                    text = line.decode("utf-8").strip()
                    self.log("CONTROL " + text)
                    client.sendall((self.control(text) + "\n").encode("utf-8"))
        except OSError:
            pass
        finally:
            client.close()


def listen(path):
    if os.path.exists(path):
        os.unlink(path)
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(8)
    return server


def accept_loop(server, handler, phone):
    while not phone.stop.is_set():
        try:
            client, _ = server.accept()
        except OSError:
            return
        threading.Thread(target=handler, args=(client,), daemon=True).start()


def main():
    folder = sys.argv[1]
    phone = Phone(folder)
    modem = listen(os.path.join(folder, "modem.sock"))
    control = listen(os.path.join(folder, "control.sock"))
    threading.Thread(target=accept_loop, args=(modem, phone.serve_client, phone), daemon=True).start()
    threading.Thread(target=accept_loop, args=(control, phone.serve_control, phone), daemon=True).start()
    def watch_stdin():
        while sys.stdin.buffer.read(4096):
            pass
        phone.stop.set()
    threading.Thread(target=watch_stdin, daemon=True).start()
    phone.log("READY")
    phone.stop.wait()


if __name__ == "__main__":
    main()
