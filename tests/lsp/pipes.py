"""mirk-lsp as a process behind pipes, fed bytes that no client sends:
a header without a length, a body that is no JSON, a request before
initialize, a message cut off by the end of the input; and a report
that quotes bytes of a file that are no UTF-8. Each gets its
error answer and the server goes on, then ends with status 1, having had
no shutdown.

    python3 pipes.py MIRK_LSP
"""
import json
import os
import subprocess
import sys
import tempfile


def main():
    server = subprocess.Popen([sys.argv[1]], stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    def write(raw):
        server.stdin.write(raw)
        server.stdin.flush()

    def send(message):
        body = json.dumps(message).encode()
        write(b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def receive():
        header = b""
        while not header.endswith(b"\r\n\r\n"):
            byte = server.stdout.read(1)
            if not byte:
                raise SystemExit("FAIL: the server ended")
            header += byte
        length = int(header.split(b":")[1].split(b"\r")[0])
        return json.loads(server.stdout.read(length))

    def error_code(answer):
        return answer.get("error", {}).get("code")

    write(b"Content-Type: nothing\r\n\r\n")
    assert error_code(receive()) == -32700
    write(b"Content-Length: 7\r\n\r\n{oops}!")
    assert error_code(receive()) == -32700
    send({"jsonrpc": "2.0", "id": 1, "method": "textDocument/hover", "params": {}})
    assert error_code(receive()) == -32002
    send({"jsonrpc": "2.0", "id": 2, "method": "initialize", "params": {"capabilities": {}}})
    assert receive()["result"]["serverInfo"]["name"] == "mirk-lsp"
    send({"jsonrpc": "2.0", "method": "$/cancelRequest", "params": {"id": 1}})
    send({"jsonrpc": "2.0", "id": 3, "method": "no/such/method"})
    answer = receive()
    assert answer["id"] == 3 and error_code(answer) == -32601, answer
    # An included file in Latin-1: its word at fault is sent as UTF-8.
    folder = tempfile.mkdtemp(prefix="mirk-lsp-pipes-")
    with open(os.path.join(folder, "latin.inc"), "wb") as f:
        f.write(b" CAF\xc9\n END\n")
    main = os.path.join(folder, "main.asm")
    send({"jsonrpc": "2.0", "method": "textDocument/didOpen",
          "params": {"textDocument": {"uri": "file://" + main, "languageId": "mirk", "version": 1,
                                      "text": " INCLUDE latin.inc\n END\n"}}})
    diagnostics = receive()["params"]["diagnostics"]
    assert len(diagnostics) == 1 and diagnostics[0]["message"].startswith("latin.inc:1: Undefined instruction (CAF"), \
        diagnostics
    os.remove(os.path.join(folder, "latin.inc"))
    os.rmdir(folder)
    # A message that the end of the input cuts off.
    write(b"Content-Length: 50\r\n\r\n{\"jsonrpc\"")
    server.stdin.close()
    status = server.wait(timeout=10)
    assert status == 1, status
    print("mirk-lsp answered every broken message")


if __name__ == "__main__":
    main()
