#!/usr/bin/env python3
"""scripts/check-layers on small trees: each wrong arrow is named with its file
and include, the allowed ones pass, and so does the project's own src/."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "check-layers")


def run(src):
    done = subprocess.run([sys.executable, SCRIPT, src], capture_output=True, text=True, cwd=os.path.dirname(src))
    return done.returncode, done.stdout


def tree(files):
    """A src/ folder holding the given files ({path: text})."""
    base = tempfile.mkdtemp()
    src = os.path.join(base, "src")
    for path, text in files.items():
        full = os.path.join(src, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)
    return src


class CheckLayersTest(unittest.TestCase):
    def test_the_projects_tree_passes(self):
        code, out = run(os.path.join(ROOT, "src"))
        self.assertEqual(code, 0, out)

    def test_allowed_arrows_pass(self):
        src = tree({
            "base/bytes.h": "",
            "platform/crypto/secure_buffer.h": '#include "base/bytes.h"\n',
            "platform/crypto/bip39.cpp": '#include "words.inc"\n#include "platform/crypto/secure_buffer.h"\n',
            "scale/codec.h": '#include "base/bytes.h"\n',
            "wallet/signer.cpp": '#include "platform/crypto/bip39.h"\n#include "nuv/nuv.h"\n#include "rpc/rpc.h"\n',
            "ui/screen.cpp": ('#include "wallet/signer.h"\n#include "platform/crypto/secure_buffer.h"\n'
                              '#include "workspace/session.h"\n#include <QString>\n#include "screen.h"\n'),
            "app/main.cpp": '#include "rpc/json_rpc_client.h"\n#include "ui/shell.h"\n',
        })
        code, out = run(src)
        self.assertEqual(code, 0, out)

    def test_each_wrong_include_is_named_with_its_file_and_line(self):
        cases = [
            ("wallet/key.cpp", '#include "ui/app_context.h"\n', 'includes "ui/app_context.h" (ui lies above wallet)'),
            ("ui/send.cpp", '// a screen\n#include "rpc/rpc_client.h"\n', 'src/ui/send.cpp:2: includes "rpc/rpc_client.h"'),
            ("ui/home.cpp", '#include "nuv/nuv.h"\n', 'includes "nuv/nuv.h" (ui may not use nuv)'),
            ("ui/staking.cpp", '#include "platform/crypto/bip39.h"\n', "screens leave recovery phrases"),
            ("ui/accounts.cpp", '#include "platform/crypto/keyring.h"\n', "key derivation"),
            ("scale/codec.h", '#include "platform/crypto/hash.h"\n', "scale may not use platform/crypto"),
            ("rpc/client.h", '#include "platform/clock.h"\n', "rpc may not use platform"),
            ("platform/crypto/hash.h", '#include "platform/clock.h"\n', "platform lies above platform/crypto"),
            ("wallet/scan.cpp", '#include "predictions/journal.h"\n', "predictions lies above wallet"),
            ("predictions/runner.cpp", '#include "workspace/session.h"\n', "workspace lies above predictions"),
            ("nuv/x.h", '#include "generated/x.h"\n', 'includes "generated/x.h", which lies in no layer'),
            ("tools/x.cpp", "", "src/tools/x.cpp: lies in no layer"),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path):
                code, out = run(tree({path: text, "base/ok.h": ""}))
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)
                self.assertIn(f"src/{path}", out)


if __name__ == "__main__":
    unittest.main()
