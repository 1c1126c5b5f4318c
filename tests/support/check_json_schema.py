#!/usr/bin/env python3
"""Checks JSON text against a JSON Schema (draft 2020-12).

    check_json_schema.py SCHEMA FILE...

Each FILE (or "-" for standard input) holds one JSON document, or JSON Lines:
one document per line, as an event stream or the journal is written. The
schema itself is checked first. Prints each violation with its line and
exits 1 when there is any, 2 when a file is not JSON at all.
"""
import json
import sys

import jsonschema


def documents(text):
    stripped = text.strip()
    if not stripped:
        return []
    try:
        return [(1, json.loads(stripped))]
    except json.JSONDecodeError:
        pass
    found = []
    for number, line in enumerate(text.splitlines(), start=1):
        if line.strip():
            found.append((number, json.loads(line)))
    return found


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as schema_file:
        schema = json.load(schema_file)
    validator_class = jsonschema.validators.validator_for(schema)
    validator_class.check_schema(schema)
    validator = validator_class(schema)
    problems = 0
    for name in argv[2:]:
        source = sys.stdin if name == "-" else open(name, encoding="utf-8")
        with source:
            text = source.read()
        try:
            docs = documents(text)
        except json.JSONDecodeError as error:
            print(f"{name}: not JSON: {error}", file=sys.stderr)
            return 2
        if not docs:
            print(f"{name}: no JSON in it", file=sys.stderr)
            return 2
        for line, doc in docs:
            for error in validator.iter_errors(doc):
                where = "/".join(str(part) for part in error.absolute_path) or "(top)"
                print(f"{name}:{line}: {where}: {error.message}", file=sys.stderr)
                problems += 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
