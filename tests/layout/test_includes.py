"""Each folder of src/ includes only the folders ARCHITECTURE.md allows it."""
import os
import re
import unittest

SRC = os.path.join(os.environ.get("VPN_SOURCE", os.path.join(os.path.dirname(__file__), "..", "..")), "src")

ALLOWED = {
    "base": set(),
    "i18n": {"base"},
    "trace": {"base"},
    "terminal": {"base", "trace"},
    "clitable": {"base", "i18n", "terminal"},
    "runtime": {"base", "terminal", "trace"},
    "http": {"base", "trace"},
    "cli": {"base", "i18n", "terminal", "trace"},
    "vpn": {"base", "i18n", "trace", "terminal", "clitable", "runtime", "http", "cli"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)


def sources(folder):
    path = os.path.join(SRC, folder)
    for name in sorted(os.listdir(path)):
        if name.endswith((".cc", ".h")):
            with open(os.path.join(path, name), encoding="utf-8") as f:
                yield name, f.read()


class IncludeRules(unittest.TestCase):
    def test_every_folder_is_listed(self):
        folders = {d for d in os.listdir(SRC) if os.path.isdir(os.path.join(SRC, d))}
        self.assertEqual(folders, set(ALLOWED))

    def test_folders_include_only_what_they_may(self):
        for folder, allowed in ALLOWED.items():
            for name, text in sources(folder):
                for target in INCLUDE.findall(text):
                    top = target.split("/")[0]
                    if "/" not in target or top not in ALLOWED:
                        continue  # a system or library header
                    with self.subTest(file=f"{folder}/{name}", include=target):
                        self.assertIn(top, allowed | {folder})

    def test_only_http_knows_libcurl(self):
        for folder in ALLOWED:
            if folder == "http":
                continue
            for name, text in sources(folder):
                with self.subTest(file=f"{folder}/{name}"):
                    self.assertNotRegex(text.lower(), r"curl")


if __name__ == "__main__":
    unittest.main()
