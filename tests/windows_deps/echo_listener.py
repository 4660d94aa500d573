#!/usr/bin/env python3
"""The listener windows_deps_check posts to: on 127.0.0.1, a port the system picks (printed
first), one POST answered 200 with the body it brought, then the listener ends; it also
ends when no request came within a minute."""
import http.server


class Echo(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Echo)
server.timeout = 60
print(server.server_address[1], flush=True)
server.handle_request()
