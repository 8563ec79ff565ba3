"""Kept connections of the stand-in: HTTP/1.1 requests one after another on a connection, the
closes a platform makes (after N answers, after an idle wait, unannounced, in the middle of an
answer), and the connection records that show TLS sessions resumed."""
import json
import os
import shutil
import socket
import ssl
import subprocess
import tempfile
import time

from standin_harness import GROUP_NAME, StandInTest, basic, run_cli

SEARCH = "restapi/objs-groups/search/"
SEARCH_DOC = ('{"q": "%s"}' % GROUP_NAME).encode("utf-8")


def request_bytes(port, version="1.1", connection="keep-alive", body=SEARCH_DOC, path=SEARCH):
    head = ["POST /%s HTTP/%s" % (path, version), "Connection: " + connection,
            "Content-Type: application/json", "Content-Length: %d" % len(body),
            "Host: 127.0.0.1:%d" % port, "Authorization: " + basic("root", "larkspur")]
    return ("\r\n".join(head) + "\r\n\r\n").encode("latin-1") + body


class KeptClient:
    """One connection that sends requests and reads each answer by its Content-Length."""

    def __init__(self, port, tls_context=None, session=None):
        self.port = port
        raw = socket.create_connection(("127.0.0.1", port), timeout=5)
        self.sock = (tls_context.wrap_socket(raw, server_hostname="127.0.0.1", session=session)
                     if tls_context else raw)
        self.buffer = b""

    def close(self):
        self.sock.close()

    def _fill(self):
        chunk = self.sock.recv(65536)
        self.buffer += chunk
        return bool(chunk)

    def exchange(self, data):
        """Sends data; returns (status line, headers, body), or None when the server closed first."""
        self.sock.sendall(data)
        while b"\r\n\r\n" not in self.buffer:
            if not self._fill():
                return None
        head, _, self.buffer = self.buffer.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        headers = dict(line.split(": ", 1) for line in lines[1:])
        length = int(headers["Content-Length"])
        while len(self.buffer) < length:
            if not self._fill():
                break
        body, self.buffer = self.buffer[:length], self.buffer[length:]
        return lines[0], headers, body

    def closed_by_server(self, timeout=2):
        """True when the server closes the connection within timeout, sending nothing more."""
        self.sock.settimeout(timeout)
        try:
            return not self.buffer and self.sock.recv(1) == b""
        except (socket.timeout, ConnectionResetError):
            return False


class KeptConnectionTest(StandInTest):
    start_options = ("--keep-alive-max", "3", "--keep-alive-idle", "300")

    def client(self):
        client = KeptClient(self.standin.port)
        self.addCleanup(client.close)
        return client

    def test_http11_requests_share_a_connection_up_to_the_limit(self):
        client = self.client()
        answers = [client.exchange(request_bytes(self.standin.port)) for _ in range(3)]
        self.assertEqual([a[0] for a in answers], ["HTTP/1.1 200 OK"] * 3)
        self.assertEqual([a[1].get("Connection") for a in answers], [None, None, "close"])
        self.assertTrue(client.closed_by_server(), "closed after the announced last answer")
        journal = self.standin.control("journal")
        self.assertEqual([r["connection"] for r in journal], [1, 1, 1])

    def test_http10_and_close_requests_keep_their_one_exchange(self):
        for version, connection in (("1.0", "keep-alive"), ("1.1", "close")):
            client = self.client()
            status, headers, _ = client.exchange(request_bytes(self.standin.port, version, connection))
            self.assertEqual((status, headers["Connection"]), ("HTTP/1.0 200 OK", "close"))
            self.assertTrue(client.closed_by_server())
        self.assertEqual([r["connection"] for r in self.standin.control("journal")], [1, 2])

    def test_an_idle_kept_connection_is_closed_without_a_word(self):
        client = self.client()
        self.assertIsNotNone(client.exchange(request_bytes(self.standin.port)))
        began = time.monotonic()
        self.assertTrue(client.closed_by_server(timeout=5))
        self.assertGreaterEqual(time.monotonic() - began, 0.25)

    def test_unannounced_close_and_an_answer_cut_short(self):
        self.standin.control("fail", [{"kind": "quiet-close", "at": 2},
                                      {"kind": "drop", "bytes": 20, "at": 4}])
        first, second = self.client(), self.client()
        self.assertIsNotNone(first.exchange(request_bytes(self.standin.port)))
        status, headers, _ = first.exchange(request_bytes(self.standin.port))
        self.assertEqual((status, headers.get("Connection")), ("HTTP/1.1 200 OK", None))
        # The close came with the answer: it is there as soon as the answer is.
        first.sock.settimeout(0.001)
        self.assertEqual(first.sock.recv(1), b"")
        self.assertIsNotNone(second.exchange(request_bytes(self.standin.port)))
        second.sock.sendall(request_bytes(self.standin.port))
        while second._fill():
            pass
        self.assertEqual(second.buffer, b"HTTP/1.1 200 OK\r\nCon")
        journal = self.standin.control("journal")
        self.assertEqual([r["fault"] for r in journal], [None, "quiet-close", None, "drop"])
        connections = [r["connection"] for r in journal]
        self.assertEqual(connections, [connections[0]] * 2 + [connections[0] + 1] * 2)


class TlsSessionRecordTest(StandInTest):
    def setUp(self):
        keys = tempfile.mkdtemp(prefix="standin-tls-")
        self.addCleanup(shutil.rmtree, keys, True)
        self.cert = os.path.join(keys, "cert.pem")
        key = os.path.join(keys, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                        "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                        "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", self.cert],
                       check=True, capture_output=True)
        self.start_options = ("--tls-cert", self.cert, "--tls-key", key)
        super().setUp()

    def shell(self, command):
        return json.loads(run_cli(command, "--state", self.standin.state).stdout)

    def test_records_say_which_connections_resumed_their_session(self):
        context = ssl.create_default_context(cafile=self.cert)
        first = KeptClient(self.standin.port, context)
        self.assertEqual(first.exchange(request_bytes(self.standin.port))[0], "HTTP/1.1 200 OK")
        session = first.sock.session
        first.close()
        second = KeptClient(self.standin.port, context, session)
        self.addCleanup(second.close)
        self.assertEqual(second.exchange(request_bytes(self.standin.port))[0], "HTTP/1.1 200 OK")
        self.assertTrue(second.sock.session_reused)
        self.assertEqual([r["connection"] for r in self.shell("journal")], [1, 2])
        self.assertEqual([(r["connection"], r["tls"], r["resumed"]) for r in self.shell("connections")],
                         [(1, True, False), (2, True, True)])
