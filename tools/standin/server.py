"""TCP side of the stand-in: accepts connections, reads their requests and carries out outcomes.

A connection carries one request, or, while its requests are HTTP/1.1 and do
not ask for a close, one after another (a kept connection) until a limit of
answers or of idle time ends it. Every connection accepted gets a record (TLS
or not, its TLS session resumed or not) and a number that the journal records
of its requests carry. Each connection runs on a thread of its own, so a
request held by a "hang" or "delay" fault does not hold up the others. serve() runs until SIGTERM or
SIGINT and then returns; held requests are released and closed, and a request
that is being carried out finishes its writes first, so the state file and the
journal are never left half written.
"""
import json
import signal
import socket
import socketserver
import ssl
import struct
import sys
import threading
import traceback

from . import app, wire

READ_TIMEOUT_S = 30
KEEP_ALIVE_IDLE_MS = 5000


def tls_context(cert_file, key_file):
    """A server context for https: the certificate chain and key from PEM files, TLS 1.2 or newer."""
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    try:
        context.load_cert_chain(cert_file, key_file)
    except (ssl.SSLError, OSError) as error:
        raise OSError("cannot load %s / %s: %s" % (cert_file, key_file, error)) from None
    return context


class _Handler(socketserver.StreamRequestHandler):
    def setup(self):
        # The handshake runs on the connection's own thread, never in the accept loop.
        self.handshake_failed = False
        if self.server.tls is not None:
            self.request.settimeout(READ_TIMEOUT_S)
            try:
                self.request = self.server.tls.wrap_socket(self.request, server_side=True)
            except (ssl.SSLError, OSError) as error:
                self.handshake_failed = True
                if self.server.verbose:
                    print("TLS handshake failed: %s" % error, file=sys.stderr, flush=True)
                return
        super().setup()

    def finish(self):
        if self.handshake_failed:
            return
        super().finish()
        if self.server.tls is not None:
            try:
                self.request.close()
            except OSError:
                pass

    def handle(self):
        if self.handshake_failed:
            return
        self.request.settimeout(READ_TIMEOUT_S)
        self.connection_number = self.server.platform.store.add_connection(self._connection_record())
        answered = 0
        while True:
            if answered and not self._next_request_comes():
                return
            keep, answered = self._exchange(answered)
            if not keep:
                return

    def _connection_record(self):
        """What the connection's records say of it: TLS or not, and whether its session was resumed."""
        if self.server.tls is None:
            return {"tls": False, "resumed": None}
        return {"tls": True, "resumed": self.request.session_reused, "version": self.request.version()}

    def _next_request_comes(self):
        """Waits at most the idle limit for the next request of a kept connection; False: close it."""
        self.request.settimeout(self.server.keep_alive_idle_ms / 1000.0)
        try:
            first = self.rfile.peek(1)
        except (OSError, ValueError):  # the idle limit passed, or the client went away
            return False
        self.request.settimeout(READ_TIMEOUT_S)
        return bool(first) and not self.server.stopping.is_set()

    def _exchange(self, answered):
        """Reads one request and meets it; returns (whether the connection is kept, answers sent)."""
        platform = self.server.platform
        try:
            request = wire.read_request(self.rfile)
        except wire.BadRequest as error:
            self._send(wire.answer_bytes(error.status, json.dumps({"success": False, "error": error.message}).encode(),
                                         app.JSON_TYPE))
            self._drain()
            return False, answered
        except OSError:
            return False, answered
        if request is None:
            return False, answered
        try:
            outcome = platform.handle(request, self.connection_number)
        except Exception as error:  # a fault of the stand-in itself: say so, do not hang the client
            traceback.print_exc(file=sys.stderr)
            outcome = app.json_outcome(500, {"success": False, "error": "stand-in failure: %s" % error})
        if self.server.verbose:
            print("%s %s -> %s" % (request.method, request.target, outcome.status or outcome.action),
                  file=sys.stderr, flush=True)
        if outcome.delay_ms and self.server.stopping.wait(outcome.delay_ms / 1000.0):
            return False, answered
        if outcome.action == "hang":
            self.server.stopping.wait(None if outcome.hang_ms is None else outcome.hang_ms / 1000.0)
            return False, answered
        kept = wire.wants_to_keep(request)
        if outcome.action == "close":
            if outcome.cut_bytes:
                self._send(self._answer_bytes(outcome, kept, False)[:outcome.cut_bytes])
            if outcome.reset:
                self.request.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                self.request.close()
            return False, answered
        answered += 1
        maximum = self.server.keep_alive_max
        last = kept and (self.server.stopping.is_set() or (maximum is not None and answered >= maximum))
        data = self._answer_bytes(outcome, kept, last)
        if outcome.quiet_close:
            self._send_and_close(data)
            return False, answered
        self._send(data)
        return kept and not last, answered

    @staticmethod
    def _answer_bytes(outcome, kept, last):
        return wire.answer_bytes(outcome.status, outcome.body, app.JSON_TYPE, outcome.headers, kept, last)

    def _send(self, data):
        try:
            self.wfile.write(data)
            self.wfile.flush()
        except OSError:
            pass

    def _send_and_close(self, data):
        # Corked, the answer's last segment leaves with the FIN: the client finds the close
        # as soon as it has the answer, as it would after a platform's close some time later.
        try:
            self.request.setsockopt(socket.IPPROTO_TCP, socket.TCP_CORK, 1)
            self.wfile.write(data)
            self.wfile.flush()
            self.request.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    def _drain(self):
        # Unread request bytes would turn our close into a reset that can destroy the answer.
        try:
            self.request.shutdown(socket.SHUT_WR)
            self.request.settimeout(0.5)
            while self.request.recv(65536):
                pass
        except OSError:
            pass


class _Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    request_queue_size = 64
    daemon_threads = True
    block_on_close = False


def serve(platform, host, port, on_listening, verbose=False, tls=None, keep_alive_max=None,
          keep_alive_idle_ms=KEEP_ALIVE_IDLE_MS):
    """Serves until SIGTERM or SIGINT; on_listening(port) is called once the socket listens.

    With tls (an ssl.SSLContext) every connection is https. A connection whose
    requests are HTTP/1.1 is kept for further requests, at most
    keep_alive_max answers (None: no limit; the last says "Connection: close")
    and while the next request comes within keep_alive_idle_ms."""
    try:
        server = _Server((host, port), _Handler)
    except OSError as error:
        raise OSError("cannot listen on %s:%d: %s" % (host, port, error.strerror or error)) from None
    server.platform = platform
    server.verbose = verbose
    server.tls = tls
    server.keep_alive_max = keep_alive_max
    server.keep_alive_idle_ms = keep_alive_idle_ms
    server.stopping = threading.Event()

    def stop(signum, frame):
        server.stopping.set()
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    try:
        on_listening(server.server_address[1])
        server.serve_forever(poll_interval=0.1)
    finally:
        server.stopping.set()
        server.server_close()
        platform.close()
