#!/usr/bin/env python3
"""The browser reader's timing for the benchmark, in a headless browser (tests/browser/cdp.py).

    web_reader.py BROWSER FOLDER DATABASE

Opens FOLDER/index.html from file:, gives DATABASE to the file picker and prints one line:
    FIRST LATER PEAK
FIRST: ms from the file given (the picker's change) to its first page shown (the index page);
LATER: the slowest of five later pages, each ms from the address's change to the page shown
(pages spread over the guide); PEAK: the largest peak resident memory of the browser's page
processes, in KB (VmHWM). The page notes the moments itself (performance marks).
"""

import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "browser"))
from cdp import Browser  # noqa: E402


def descendants(pid):
    kids = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        kids.setdefault(ppid, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        for k in kids.get(p, []):
            found.append(k)
            todo.append(k)
    return found


def peak_kb(pid):
    """The largest VmHWM among the page (renderer) processes under pid."""
    peak = 0
    for p in descendants(pid):
        try:
            with open("/proc/%d/cmdline" % p, "rb") as f:
                if b"--type=renderer" not in f.read():
                    continue
            with open("/proc/%d/status" % p) as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        peak = max(peak, int(line.split()[1]))
        except OSError:
            continue
    return peak


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    binary, folder, db = argv[1], os.path.abspath(argv[2]), os.path.abspath(argv[3])
    b = Browser(binary)
    try:
        b.open("file://" + folder + "/index.html")
        root = b.call("DOM.getDocument")["root"]["nodeId"]
        node = b.call("DOM.querySelector", nodeId=root, selector="#guide-file")["nodeId"]
        b.call("DOM.setFileInputFiles", files=[db], nodeId=node)
        b.wait_for("document.getElementById('main').dataset.place !== undefined")
        first = b.evaluate("performance.getEntriesByName('kivra-shown')[0].startTime - "
                           "performance.getEntriesByName('kivra-given')[0].startTime")
        links = b.evaluate("[...document.querySelectorAll('main a[href^=\"#\"]')].map(a => a.getAttribute('href'))"
                           ".filter(h => /^#[^#]+\\.html$/.test(h))")
        later = 0.0
        for k in range(1, 6):
            href = links[k * (len(links) - 1) // 5]
            b.evaluate("performance.clearMarks(), location.hash = %s, true" % json.dumps(href))
            b.wait_for("document.getElementById('main').dataset.place === %s" % json.dumps(href))
            later = max(later, b.evaluate("performance.getEntriesByName('kivra-shown')[0].startTime - "
                                          "performance.getEntriesByName('kivra-go')[0].startTime"))
        print("%.1f %.1f %d" % (first, later, peak_kb(b.proc.pid)))
    except (RuntimeError, OSError, ValueError, IndexError) as e:
        print("web_reader.py: " + str(e), file=sys.stderr)
        return 1
    finally:
        b.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
