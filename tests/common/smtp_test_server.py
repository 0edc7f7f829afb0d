"""An SMTP server for the mail tests: plain, STARTTLS or implicit TLS.

Prints "READY <port>" once it listens, then writes every message it takes
to <out>/<n>.json (envelope, decoded headers, text body, attachments) and
the raw message to <out>/<n>.eml. Logins are checked against --user and
--password; --auth-required refuses mail without one.
"""
import argparse, asyncio, base64, email, email.policy, json, os, socket, ssl, sys, threading
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult

parser = argparse.ArgumentParser()
parser.add_argument("--mode", choices=["plain", "starttls", "tls"], default="plain")
parser.add_argument("--cert"); parser.add_argument("--key")
parser.add_argument("--out", required=True)
parser.add_argument("--user", default=""); parser.add_argument("--password", default="")
parser.add_argument("--auth-required", action="store_true")
args = parser.parse_args()
counter = [0]
lock = threading.Lock()


class Handler:
    async def handle_DATA(self, server, session, envelope):
        msg = email.message_from_bytes(envelope.content, policy=email.policy.default)
        body, files = "", []
        for part in msg.walk():
            if part.is_multipart():
                continue
            if part.get_filename():
                files.append({"filename": part.get_filename(),
                              "data": base64.b64encode(part.get_payload(decode=True)).decode()})
            elif part.get_content_type() == "text/plain" and not body:
                body = part.get_content()
        auth = session.auth_data
        with lock:
            counter[0] += 1
            n = counter[0]
        with open(os.path.join(args.out, "%d.eml" % n), "wb") as f:
            f.write(envelope.content)
        summary = {"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos,
                   "subject": str(msg["subject"] or ""), "from": str(msg["from"] or ""),
                   "to": str(msg["to"] or ""), "body": body, "attachments": files,
                   "auth_user": auth.login.decode() if auth is not None and auth.login else "",
                   "tls": session.ssl is not None or
                          server.transport.get_extra_info("ssl_object") is not None}
        tmp = os.path.join(args.out, "%d.tmp" % n)
        with open(tmp, "w") as f:
            json.dump(summary, f)
        os.rename(tmp, os.path.join(args.out, "%d.json" % n))
        return "250 OK"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = auth_data.login.decode() == args.user and auth_data.password.decode() == args.password
    return AuthResult(success=ok, handled=False, auth_data=auth_data)


def context():
    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.load_cert_chain(args.cert, args.key)
    return ctx


sock = socket.socket()
sock.bind(("127.0.0.1", 0))
port = sock.getsockname()[1]
sock.close()
kwargs = dict(authenticator=authenticator, auth_required=args.auth_required,
              auth_require_tls=False)
if args.mode == "starttls":
    kwargs.update(tls_context=context(), require_starttls=True)
ctrl = Controller(Handler(), hostname="127.0.0.1", port=port,
                  ssl_context=context() if args.mode == "tls" else None,
                  server_hostname="localhost", **kwargs)
ctrl.start()
print("READY %d" % port, flush=True)
try:
    sys.stdin.read()   # runs until the test closes our input
finally:
    ctrl.stop()
