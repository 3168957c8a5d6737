#!/usr/bin/python3
"""Writes the seed corpus of fuzz_table_reader: small valid tables made with python3-dbf.

  make_corpus.py [DIR]     (default: the corpus folder beside this script)

Each seed is one selector byte and then the input: bit 0 of the selector set means the rest
is split in two equal halves, table bytes and memo bytes (bit 1 set: a dBASE .dbt memo,
clear: a FoxPro .fpt). So a table and its memo file are padded to the same length; padding
after the end of the records and after the last memo block is ignored by readers. With bits
0 and 2 set the rest is split in five: table, memo, commit marker, and the new table and memo
files the marker renames over them (a save interrupted after its commit).
"""
import datetime
import decimal
import os
import sys
import tempfile

import dbf

HERE = os.path.dirname(os.path.abspath(__file__))


def table(folder, name, fields, kind, rows, deleted=(), memo_size=64):
    path = os.path.join(folder, name + '.dbf')
    t = dbf.Table(path, fields, dbf_type=kind, codepage='cp936', memo_size=memo_size)
    t.open(dbf.READ_WRITE)
    for row in rows:
        t.append(row)
    for i in deleted:
        dbf.delete(t[i])
    t.close()
    data = bytearray(open(path, 'rb').read())
    data[1:4] = bytes([124, 1, 1])  # a fixed last-update date, so seeds are reproducible
    memo = None
    for ext in ('.fpt', '.dbt'):
        if os.path.exists(os.path.join(folder, name + ext)):
            memo = open(os.path.join(folder, name + ext), 'rb').read()
    return bytes(data), memo


def seed(data, memo=None, dbt=False):
    if memo is None:
        return b'\x00' + data
    n = max(len(data), len(memo))
    return bytes([0x03 if dbt else 0x01]) + data.ljust(n, b'\x00') + memo.ljust(n, b'\x00')


def fingerprint(data):
    h = 1469598103934665603
    for c in data:
        h ^= c
        h = (h * 1099511628211) % (1 << 64)
    return h


def commit_seed(old, old_memo, new, new_memo):
    marker = ''.join('%s\t%s\t%d\t%x\n' % (name + '.tmp', name, len(data), fingerprint(data))
                     for name, data in (('t.fpt', new_memo), ('t.dbf', new))).encode()
    parts = [old, old_memo, marker, new, new_memo]
    n = max(len(p) for p in parts)
    return b'\x05' + b''.join(p.ljust(n, b'\x00') for p in parts)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, 'corpus')
    os.makedirs(out, exist_ok=True)
    seeds = {}
    with tempfile.TemporaryDirectory() as tmp:
        d, _ = table(tmp, 'd3', 'name C(10); qty N(5,0); amt N(9,2); ok L; day D', 'db3',
                     [('中职学校', 12, 3.25, True, datetime.date(2024, 2, 29)),
                      ('abc', -7, -0.5, False, None),
                      ('删除', 1, 1, None, datetime.date(1999, 12, 31))],
                     deleted=[2])
        seeds['dbase3'] = seed(d)

        d, _ = table(tmp, 'empty', 'code C(6); n N(4,1)', 'db3', [])
        seeds['dbase3_empty'] = seed(d)

        d, m = table(tmp, 'd3memo', 'code C(4); note M', 'db3',
                     [('A1', '备注一'), ('A2', ''), ('A3', 'dBASE 备注')], deleted=[1])
        seeds['dbase3_dbt'] = seed(d, m, dbt=True)

        d, m = table(tmp, 'fp', 'code C(4); n N(8,3); note M', 'fp',
                     [('A01', 1.5, '第一条备注'), ('A02', 2, '删除的备注'),
                      ('A03', -3.125, ''), ('A04', 0, '长备注' * 30)],
                     deleted=[1])
        seeds['foxpro_fpt'] = seed(d, m)

        d2, m2 = table(tmp, 'fp2', 'code C(4); n N(8,3); note M', 'fp',
                       [('B01', 7, '新备注'), ('B02', 8, '')])
        seeds['foxpro_commit'] = commit_seed(d, m, d2, m2)

        d, m = table(tmp, 'vfp', 'name C(8) null; amt N(9,2) null; cnt I null; note M null; '
                     'day D null; at T null; cur Y; dbl B', 'vfp',
                     [('乙校', 12.5, 42, '备注甲', datetime.date(2020, 1, 2),
                       datetime.datetime(2023, 5, 6, 7, 8, 9), decimal.Decimal('12.3456'), 2.25),
                      (dbf.Null, dbf.Null, dbf.Null, dbf.Null, dbf.Null, dbf.Null,
                       decimal.Decimal('-0.5'), -1024.75),
                      ('删', 1, 1, '删除', None, None, decimal.Decimal('1'), 1.0)],
                     deleted=[2])
        seeds['vfp_nulls_fpt'] = seed(d, m)

        d, _ = table(tmp, 'vfpnum', 'ok L null; cnt I; cur Y; dbl B; at T', 'vfp',
                     [(True, -2147483647, decimal.Decimal('922337203685.4775'), 123456789.125,
                       datetime.datetime(1999, 12, 31, 23, 59, 59)),
                      (dbf.Null, 0, decimal.Decimal('0'), -0.001, None)])
        seeds['vfp_numbers'] = seed(d)

    for name, data in seeds.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)
        print('%-16s %5d bytes' % (name, len(data)))


if __name__ == '__main__':
    main()
