#!/usr/bin/env bash
# Makes the .xls fixtures of the workbook reader's tests once (they are kept in the repo):
# a BIFF8 workbook written by LibreOffice and a BIFF5 workbook in code page 936 (GBK) written
# here, since no program at hand writes Excel 5 files any more.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/tests/core/spreadsheet/fixtures"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
printf 'xxdm,xxmc,x1,x2\n0012,北京市第一职业学校,12.5,0\n110101000001,学校（分校）,-3,7\n' >"$work/biff8.csv"
# Column A as text, so the leading zeros stay.
HOME="$work" soffice --headless --infilter="CSV:44,34,76,1,1/2/2/2/2" --convert-to 'xls:MS Excel 97' \
  --outdir "$work" "$work/biff8.csv" >/dev/null 2>&1
cp "$work/biff8.xls" "$out/biff8.xls"
python3 - "$out/biff5_gbk.xls" <<'PY'
import struct, sys

def rec(kind, data):
    return struct.pack('<HH', kind, len(data)) + data

def label(row, col, text):
    b = text.encode('gbk')
    return rec(0x0204, struct.pack('<HHHH', row, col, 0, len(b)) + b)

def number(row, col, value):
    return rec(0x0203, struct.pack('<HHHd', row, col, 0, value))

cells = [label(0, 0, 'xxdm'), label(0, 1, 'xxmc'), label(0, 2, 'x1'),
         label(1, 0, '0012'), label(1, 1, '北京市第一职业学校'), number(1, 2, 12.5),
         label(2, 0, '110101000001'), label(2, 1, '学校（分校）'), number(2, 2, 0)]
sheet = (rec(0x0809, struct.pack('<HHHH', 0x0500, 0x0010, 0, 0)) +
         rec(0x0200, struct.pack('<HHHHH', 0, 3, 0, 3, 0)) + b''.join(cells) + rec(0x000A, b''))
name = '基表'.encode('gbk')
def globals_(sheet_at):
    return (rec(0x0809, struct.pack('<HHHH', 0x0500, 0x0005, 0, 0)) + rec(0x0042, struct.pack('<H', 936)) +
            rec(0x0085, struct.pack('<IHB', sheet_at, 0, len(name)) + name) + rec(0x000A, b''))
head = globals_(0)
book = globals_(len(head)) + sheet
# Streams under 4096 bytes would belong in the mini stream: pad the stream to stay in sectors.
book += b'\0' * (4096 - len(book)) if len(book) < 4096 else b''
sectors = (len(book) + 511) // 512
book += b'\0' * (sectors * 512 - len(book))
END, FREE, FATSECT, NOSTREAM = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFF
fat = [FATSECT, END] + [3 + i for i in range(sectors - 1)] + [END]
fat += [FREE] * (128 - len(fat))
header = (bytes.fromhex('D0CF11E0A1B11AE1') + b'\0' * 16 +
          struct.pack('<HHHHH', 0x3E, 3, 0xFFFE, 9, 6) + b'\0' * 6 +
          struct.pack('<IIIIIIIII', 0, 1, 1, 0, 4096, END, 0, END, 0) +
          struct.pack('<I', 0) + struct.pack('<I', FREE) * 108)
def entry(name, kind, child, start, size):
    n = name.encode('utf-16-le') + b'\0\0' if name else b''
    return (n.ljust(64, b'\0') + struct.pack('<HBB', len(n), kind, 1) +
            struct.pack('<III', NOSTREAM, NOSTREAM, child) + b'\0' * 36 + struct.pack('<II', start, size) + b'\0' * 4)
directory = (entry('Root Entry', 5, 1, END, 0) + entry('Book', 2, NOSTREAM, 2, len(book)) +
             entry('', 0, NOSTREAM, 0, 0) * 2)
open(sys.argv[1], 'wb').write(header + struct.pack('<128I', *fat) + directory + book)
PY
