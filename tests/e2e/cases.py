"""Cases run one per process, by name: registering them, checking inside them, running one.

    @case                      a case run on a default Desktop: fn(desktop, args)
    @case(tray=True, ...)      on a Desktop with those options
    run(arguments("--program")) parses CASE and the options, runs that case
"""

import argparse
import subprocess
import sys

from harness import Desktop
from waiting import Failure

CASES = {}
OPTIONS = {}  # case name -> the options of what it runs within


def case(fn=None, **options):
    def add(fn):
        CASES[fn.__name__] = fn
        OPTIONS[fn.__name__] = options
        return fn
    return add(fn) if fn else add


def check(condition, message):
    if not condition:
        raise Failure(message)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def arguments(*required):
    """A command line of CASE and the options named, each of them required; add others."""
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    for name in required:
        parser.add_argument(name, required=True)
    return parser


def run(parser, within=Desktop):
    """Runs the case the command line names inside within(**the case's options), which
    gives the case its first argument, the command line its second. Returns the exit
    status: 0 when it passed."""
    args = parser.parse_args()
    try:
        with within(**OPTIONS[args.case]) as context:
            CASES[args.case](context, args)
    except (Failure, subprocess.TimeoutExpired) as failure:
        print(f"FAIL {args.case}: {failure}", file=sys.stderr)
        return 1
    print(f"PASS {args.case}")
    return 0
