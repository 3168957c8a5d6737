#!/usr/bin/python3
"""Reads every table of a folder with python3-dbf, the independent dBASE implementation:

  read_back.py DIR     prints one line "<name> <records> <fields>" per .dbf file of DIR,
                       in name order, after reading every field of every record

Exit code 3 means python3-dbf is not installed for this interpreter.
"""
import os
import sys

try:
    import dbf
except ImportError:
    print("MISSING: python3-dbf is not installed for %s (apt-get install python3-dbf)" % sys.executable)
    sys.exit(3)


def main(folder):
    for name in sorted(os.listdir(folder)):
        if not name.lower().endswith('.dbf'):
            continue
        t = dbf.Table(os.path.join(folder, name), codepage='cp936')
        t.open(dbf.READ_ONLY)
        count = 0
        for rec in t:
            if dbf.is_deleted(rec):
                continue
            for value in rec:
                if isinstance(value, str):
                    value.encode('gbk')
            count += 1
        print(name[:-4].lower(), count, len(t.field_names))
        t.close()
    print("OK")


if __name__ == '__main__':
    main(sys.argv[1])
