#!/usr/bin/env python3
"""Serves the web player's folder (build-web/) on 127.0.0.1 only.

    tools/web_serve.py [DIR] [--port N]

For a person to try the page (`make web-serve`) and for the browser test,
which starts it on a free port and stops it when it is done.
"""
import argparse
import functools
import http.server
import sys
import threading


class Handler(http.server.SimpleHTTPRequestHandler):
    # The page's own files; .wasm must come as application/wasm for the
    # browser to compile it while it arrives.
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".zip": "application/zip",
    }
    quiet = False

    def end_headers(self):
        # A rebuilt player is always the one served.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, fmt, *args):
        if not self.quiet:
            super().log_message(fmt, *args)


class QuietHandler(Handler):
    quiet = True


def start(directory, port=0, quiet=True):
    """Serves `directory` on 127.0.0.1 from a thread; returns the server
    (its address in server.url). server.shutdown() stops it."""
    handler = functools.partial(QuietHandler if quiet else Handler, directory=str(directory))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    server.daemon_threads = True
    server.url = "http://127.0.0.1:%d/" % server.server_address[1]
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    return server


def main():
    parser = argparse.ArgumentParser(description="Serve the web player on 127.0.0.1.")
    parser.add_argument("dir", nargs="?", default="build-web", help="the folder to serve (default build-web)")
    parser.add_argument("--port", type=int, default=8000, help="the port (default 8000; 0 picks a free one)")
    args = parser.parse_args()
    try:
        server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", args.port), functools.partial(Handler, directory=args.dir))
    except OSError as e:
        print("web_serve: cannot listen on 127.0.0.1:%d: %s" % (args.port, e.strerror), file=sys.stderr)
        return 2
    print("Serving %s at http://127.0.0.1:%d/ (Ctrl-C stops)" % (args.dir, server.server_address[1]),
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
