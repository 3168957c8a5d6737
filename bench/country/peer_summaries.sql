-- The 85 aggregated summary tables as SQLite queries over the live rows of the base tables: the
-- peer that bench_aggregate and the country test hold against the generated tables. Each query
-- is written from what its table is meant to hold (which rows, which columns, which lines),
-- not from the engine's definitions, so that the two can disagree.
--
-- The rows are loaded as they are stored: xxdm, bh, zydm, bxlx and xxjbz as blank-padded text,
-- every numeric x column as an integer in units of its own decimals.
--
--   split NAME DIGIT TEXT
--       what sets a member of a family apart: DIGIT is the last digit of its table code, TEXT
--       the SQL put as it stands for {split} in the family's query (a condition on the source
--       row, or the row codes the member reads)
--   summary CODE [CODE..] | FIRST-LAST   lines N   [split NAME]
--       the tables the query below computes (FIRST-LAST: the members whose codes run from
--       FIRST to LAST); N lines each
--   the query: everything up to the next summary line. Its rows are (line, x1, .., xK) for the
--   table's K value columns; rows of the same line add up, a line no row names holds zeros,
--   and a row of no line (0, a code whose number is 0) counts nowhere.

split school 1 1 = 1
split school 2 substr(bxlx, 1, 2) = '70'
split school 3 substr(bxlx, 1, 2) IN ('71', '72')
split school 4 substr(bxlx, 1, 2) = '73'
split school 5 substr(bxlx, 1, 2) = '74'
split school 6 substr(bxlx, 1, 2) = '79'

split category 1 1 = 1
split category 2 substr(zydm, 1, 1) = '1'
split category 3 substr(zydm, 1, 1) = '2'
split category 4 substr(zydm, 1, 1) = '3'
split category 5 substr(zydm, 1, 1) = '4'
split category 6 substr(zydm, 1, 1) = '5'
split category 7 substr(zydm, 1, 1) = '6'

-- Institutions: one school per code, from every row of zjj231 and then the head rows ("01") of
-- zjj25, zjj31, zjj36 and zjj42; the first of these rows decides the school's type and sponsor.
-- Lines: 1 the types 70 to 74 ("79" is not in it), 2 to 7 the types 70, 71, 72, 73, 74, 79.
-- Columns: 1 every sponsor class, 2 central ministries (below 800), 3 local departments,
-- 4 local education departments (911-965), 5 other local departments (811-865), 6 private
-- (999). A school of another type or sponsor is not counted; the sponsor is tested in that
-- order, so a code that two classes hold goes to the first.
summary zjz12 lines 7
WITH appended AS (
  SELECT xxdm, bxlx, xxjbz, 1 AS part, rowid AS pos FROM zjj231
  UNION ALL SELECT xxdm, bxlx, xxjbz, 2, rowid FROM zjj25 WHERE bh = '01'
  UNION ALL SELECT xxdm, bxlx, xxjbz, 3, rowid FROM zjj31 WHERE bh = '01'
  UNION ALL SELECT xxdm, bxlx, xxjbz, 4, rowid FROM zjj36 WHERE bh = '01'
  UNION ALL SELECT xxdm, bxlx, xxjbz, 5, rowid FROM zjj42 WHERE bh = '01'),
schools AS (
  SELECT bxlx, xxjbz FROM (
    SELECT bxlx, xxjbz, row_number() OVER (PARTITION BY xxdm ORDER BY part, pos) AS nth FROM appended)
  WHERE nth = 1),
classed AS (
  SELECT CASE substr(bxlx, 1, 2) WHEN '70' THEN 2 WHEN '71' THEN 3 WHEN '72' THEN 4
                                 WHEN '73' THEN 5 WHEN '74' THEN 6 WHEN '79' THEN 7 END AS line,
         CASE WHEN xxjbz < '800' THEN 'central'
              WHEN xxjbz BETWEEN '911' AND '965' THEN 'education'
              WHEN xxjbz BETWEEN '811' AND '865' THEN 'other'
              WHEN xxjbz = '999' THEN 'private' END AS sponsor
  FROM schools),
counted AS (
  SELECT line, sponsor FROM classed WHERE line IS NOT NULL AND sponsor IS NOT NULL
  UNION ALL SELECT 1, sponsor FROM classed WHERE line BETWEEN 2 AND 6 AND sponsor IS NOT NULL)
SELECT line, count(*), sum(sponsor = 'central'), sum(sponsor IN ('education', 'other')),
       sum(sponsor = 'education'), sum(sponsor = 'other'), sum(sponsor = 'private')
FROM counted GROUP BY line

-- Students of every kind: the specialty rows of zjj21 (zydm: a category digit, "2", a
-- specialty code) with x1..x11 as they are, by category into the lines of its groupings;
-- line 12 the trainees and line 13 the foreign students, the total row "01" of zjj25 and
-- zjj26: those who completed (x1) beside the graduates, the registered (x3) beside the
-- enrolled (column 6).
summary zjz211 lines 13
WITH lines(category, line) AS (VALUES
  (1, 1), (1, 2), (1, 4), (1, 5),  (2, 1), (2, 3), (2, 4), (2, 6),  (3, 1), (3, 2), (3, 7),
  (4, 1), (4, 2), (4, 8), (4, 9),  (5, 1), (5, 3), (5, 8), (5, 10),  (6, 1), (6, 2), (6, 11)),
students AS (
  SELECT CAST(substr(zydm, 1, 1) AS INTEGER) AS category, * FROM zjj21
  WHERE substr(zydm, 1, 2) IN ('12', '22', '32', '42', '52', '62') AND trim(substr(zydm, 3, 6)) <> '')
SELECT line, sum(x1), sum(x2), sum(x3), sum(x4), sum(x5), sum(x6), sum(x7), sum(x8), sum(x9), sum(x10), sum(x11)
FROM students JOIN lines USING (category) GROUP BY line
UNION ALL SELECT 12, sum(x1), 0, 0, 0, 0, sum(x3), 0, 0, 0, 0, 0 FROM zjj25 WHERE substr(bh, 1, 2) = '01'
UNION ALL SELECT 13, sum(x1), 0, 0, 0, 0, sum(x3), 0, 0, 0, 0, 0 FROM zjj26 WHERE substr(bh, 1, 2) = '01'

-- The same for the female students: each category's of-which-female row of zjj21 (the
-- category digit, "1", nothing after), and the female figures x2 and x4 of zjj25 and zjj26.
summary zjz212 lines 13
WITH lines(category, line) AS (VALUES
  (1, 1), (1, 2), (1, 4), (1, 5),  (2, 1), (2, 3), (2, 4), (2, 6),  (3, 1), (3, 2), (3, 7),
  (4, 1), (4, 2), (4, 8), (4, 9),  (5, 1), (5, 3), (5, 8), (5, 10),  (6, 1), (6, 2), (6, 11)),
students AS (
  SELECT CAST(substr(zydm, 1, 1) AS INTEGER) AS category, * FROM zjj21
  WHERE substr(zydm, 1, 2) IN ('11', '21', '31', '41', '51', '61') AND trim(substr(zydm, 3, 6)) = '')
SELECT line, sum(x1), sum(x2), sum(x3), sum(x4), sum(x5), sum(x6), sum(x7), sum(x8), sum(x9), sum(x10), sum(x11)
FROM students JOIN lines USING (category) GROUP BY line
UNION ALL SELECT 12, sum(x2), 0, 0, 0, 0, sum(x4), 0, 0, 0, 0, 0 FROM zjj25 WHERE substr(bh, 1, 2) = '01'
UNION ALL SELECT 13, sum(x2), 0, 0, 0, 0, sum(x4), 0, 0, 0, 0, 0 FROM zjj26 WHERE substr(bh, 1, 2) = '01'

-- Students and staff by school type and by sponsor class. Figures: from zjj21 the graduates
-- (x1), entrants (x3) and enrolled (x6), of the categories 1, 3, 4, 6 into columns 4-6 and of
-- the categories 2, 5 into columns 7-9, columns 1-3 both; from zjj31 the staff x1 (column 10)
-- and x9 (column 17); from zjj35 x1, x3..x7 (columns 11-16). The specialty rows and the head
-- rows "01" go by type (lines 3-7, all in line 1) and by sponsor (lines 8, 10, 11, 12; 10 and
-- 11 together in line 9); the female rows (zjj21's category female rows, "02" of zjj31 and
-- zjj35) go into line 2. A row of another type counts nowhere; a known type with another
-- sponsor counts by its type only.
summary zjz22 lines 12
WITH figures AS (
  SELECT bxlx, xxjbz, 0 AS female, x1 AS c4, x3 AS c5, x6 AS c6, 0 AS c7, 0 AS c8, 0 AS c9, 0 AS c10,
         0 AS c11, 0 AS c12, 0 AS c13, 0 AS c14, 0 AS c15, 0 AS c16, 0 AS c17
  FROM zjj21 WHERE substr(zydm, 1, 2) IN ('12', '32', '42', '62') AND trim(substr(zydm, 3, 6)) <> ''
  UNION ALL SELECT bxlx, xxjbz, 1, x1, x3, x6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
  FROM zjj21 WHERE substr(zydm, 1, 2) IN ('11', '31', '41', '61') AND trim(substr(zydm, 3, 6)) = ''
  UNION ALL SELECT bxlx, xxjbz, 0, 0, 0, 0, x1, x3, x6, 0, 0, 0, 0, 0, 0, 0, 0
  FROM zjj21 WHERE substr(zydm, 1, 2) IN ('22', '52') AND trim(substr(zydm, 3, 6)) <> ''
  UNION ALL SELECT bxlx, xxjbz, 1, 0, 0, 0, x1, x3, x6, 0, 0, 0, 0, 0, 0, 0, 0
  FROM zjj21 WHERE substr(zydm, 1, 2) IN ('21', '51') AND trim(substr(zydm, 3, 6)) = ''
  UNION ALL SELECT bxlx, xxjbz, substr(bh, 1, 2) = '02', 0, 0, 0, 0, 0, 0, x1, 0, 0, 0, 0, 0, 0, x9
  FROM zjj31 WHERE substr(bh, 1, 2) IN ('01', '02')
  UNION ALL SELECT bxlx, xxjbz, substr(bh, 1, 2) = '02', 0, 0, 0, 0, 0, 0, 0, x1, x3, x4, x5, x6, x7, 0
  FROM zjj35 WHERE substr(bh, 1, 2) IN ('01', '02')),
classed AS (
  SELECT CASE substr(bxlx, 1, 2) WHEN '70' THEN 3 WHEN '71' THEN 4 WHEN '72' THEN 4
                                 WHEN '73' THEN 5 WHEN '74' THEN 6 WHEN '79' THEN 7 END AS by_type,
         CASE WHEN xxjbz < '800' THEN 8
              WHEN xxjbz BETWEEN '911' AND '965' THEN 10
              WHEN xxjbz BETWEEN '811' AND '865' THEN 11
              WHEN xxjbz = '999' THEN 12 END AS by_sponsor, *
  FROM figures),
lines(line) AS (VALUES (1), (2), (3), (4), (5), (6), (7), (8), (9), (10), (11), (12))
SELECT line, sum(c4) + sum(c7), sum(c5) + sum(c8), sum(c6) + sum(c9), sum(c4), sum(c5), sum(c6), sum(c7), sum(c8),
       sum(c9), sum(c10), sum(c11), sum(c12), sum(c13), sum(c14), sum(c15), sum(c16), sum(c17)
FROM classed JOIN lines ON by_type IS NOT NULL AND (
  (female = 0 AND (line = 1 OR line = by_type OR line = by_sponsor OR (line = 9 AND by_sponsor IN (10, 11))))
  OR (female = 1 AND by_sponsor IS NOT NULL AND line = 2))
GROUP BY line

-- Students by subject class (characters 3-4 of zydm, "01" to "19", with a specialty code):
-- line 1 all classes, lines 3 to 21 the classes 01 to 19; line 2 the of-which-female rows
-- (category digit, "1", nothing after). Columns: x1..x6 as they are, then the expected
-- graduates x11; the grade columns x7..x10 go nowhere. Members 2 to 7 read one category each.
summary zjz231-zjz237 lines 21 split category
WITH classes AS (
  SELECT CAST(substr(zydm, 3, 2) AS INTEGER) + 2 AS line, * FROM zjj21
  WHERE {split} AND trim(substr(zydm, 3, 6)) <> '' AND substr(zydm, 3, 2) IN (
    '01', '02', '03', '04', '05', '06', '07', '08', '09', '10',
    '11', '12', '13', '14', '15', '16', '17', '18', '19'))
SELECT line, sum(x1), sum(x2), sum(x3), sum(x4), sum(x5), sum(x6), sum(x11) FROM classes GROUP BY line
UNION ALL SELECT 1, sum(x1), sum(x2), sum(x3), sum(x4), sum(x5), sum(x6), sum(x11) FROM classes
UNION ALL SELECT 2, sum(x1), sum(x2), sum(x3), sum(x4), sum(x5), sum(x6), sum(x11) FROM zjj21
  WHERE {split} AND substr(zydm, 1, 2) IN ('11', '21', '31', '41', '51', '61') AND trim(substr(zydm, 3, 6)) = ''

-- Enrolled students by age: the categories' rows of zjj22 (2c+1 the students of category c,
-- 2c+2 the female among them), x1..x10 as they are, into the lines of the category's
-- groupings; the rows "01" and "02" are not read.
split age-rows 1 ('03', 1), ('05', 2), ('07', 3), ('09', 4), ('11', 5), ('13', 6)
split age-rows 2 ('04', 1), ('06', 2), ('08', 3), ('10', 4), ('12', 5), ('14', 6)
summary zjz241-zjz242 lines 11 split age-rows
WITH categories(code, category) AS (VALUES {split}),
lines(category, line) AS (VALUES
  (1, 1), (1, 2), (1, 4), (1, 5),  (2, 1), (2, 3), (2, 4), (2, 6),  (3, 1), (3, 2), (3, 7),
  (4, 1), (4, 2), (4, 8), (4, 9),  (5, 1), (5, 3), (5, 8), (5, 10),  (6, 1), (6, 2), (6, 11))
SELECT line, sum(x1), sum(x2), sum(x3), sum(x4), sum(x5), sum(x6), sum(x7), sum(x8), sum(x9), sum(x10)
FROM zjj22 JOIN categories ON substr(bh, 1, 2) = code JOIN lines USING (category) GROUP BY line

-- Student changes (zjj231: row 2c-1 the students of category c, row 2c the female among
-- them) and reasons for leaving (zjj232: row c), columns one to one, into eight lines:
-- categories 1 and 2 together, 1, 2, 3, categories 4 and 5 together, 4, 5, 6.
split change-rows 1 ('01', 1), ('03', 2), ('05', 3), ('07', 4), ('09', 5), ('11', 6)
split change-rows 2 ('02', 1), ('04', 2), ('06', 3), ('08', 4), ('10', 5), ('12', 6)
summary zjz251-zjz252 lines 8 split change-rows
WITH categories(code, category) AS (VALUES {split}),
lines(category, line) AS (VALUES (1, 1), (1, 2), (2, 1), (2, 3), (3, 4), (4, 5), (4, 6), (5, 5), (5, 7), (6, 8))
SELECT line, sum(x1), sum(x2), sum(x3), sum(x4), sum(x5), sum(x6), sum(x7), sum(x8), sum(x9), sum(x10), sum(x11),
       sum(x12), sum(x13), sum(x14), sum(x15), sum(x16)
FROM zjj231 JOIN categories ON substr(bh, 1, 2) = code JOIN lines USING (category) GROUP BY line

summary zjz253 lines 8
WITH categories(code, category) AS (VALUES ('01', 1), ('02', 2), ('03', 3), ('04', 4), ('05', 5), ('06', 6)),
lines(category, line) AS (VALUES (1, 1), (1, 2), (2, 1), (2, 3), (3, 4), (4, 5), (4, 6), (5, 5), (5, 7), (6, 8))
SELECT line, sum(x1), sum(x2), sum(x3), sum(x4), sum(x5), sum(x6)
FROM zjj232 JOIN categories ON substr(bh, 1, 2) = code JOIN lines USING (category) GROUP BY line

-- Other data on enrolled students (zjj24: "01" all, "02" female, "03".."08" the categories
-- 1 to 6), columns one to one: line 1 the rows "01" as entered, line 2 the rows "02", then
-- the categories grouped as in the changes.
summary zjz26 lines 10
WITH lines(code, line) AS (VALUES ('01', 1), ('02', 2), ('03', 3), ('03', 4), ('04', 3), ('04', 5), ('05', 6),
                                  ('06', 7), ('06', 8), ('07', 7), ('07', 9), ('08', 10))
SELECT line, sum(x1), sum(x2), sum(x3), sum(x4), sum(x5), sum(x6)
FROM zjj24 JOIN lines ON substr(bh, 1, 2) = code GROUP BY line

-- Trainees by school type: the rows "01" to "11" (as text) of zjj25, line i the rows whose
-- code's leading digits make i, x1..x4 one to one.
summary zjz271-zjz276 lines 11 split school
SELECT CAST(substr(bh, 1, 2) AS INTEGER), sum(x1), sum(x2), sum(x3), sum(x4) FROM zjj25
WHERE {split} AND substr(bh, 1, 2) BETWEEN '01' AND '11' GROUP BY 1

-- Foreign students: the rows "01" to "10" of zjj26, in the same way.
summary zjz28 lines 10
SELECT CAST(substr(bh, 1, 2) AS INTEGER), sum(x1), sum(x2), sum(x3), sum(x4) FROM zjj26
WHERE substr(bh, 1, 2) BETWEEN '01' AND '10' GROUP BY 1

-- The staff tables by school type: row i of the base table (codes from "01" to the form's
-- last, as text) into line i, the columns one to one.
summary zjz311-zjz316 lines 14 split school
SELECT CAST(substr(bh, 1, 2) AS INTEGER), sum(x1), sum(x2), sum(x3), sum(x4), sum(x5), sum(x6), sum(x7), sum(x8), sum(x9)
FROM zjj31 WHERE {split} AND substr(bh, 1, 2) BETWEEN '01' AND '14' GROUP BY 1

summary zjz321-zjz326 lines 7 split school
SELECT CAST(substr(bh, 1, 2) AS INTEGER), sum(x1), sum(x2), sum(x3), sum(x4), sum(x5), sum(x6), sum(x7), sum(x8), sum(x9),
       sum(x10), sum(x11), sum(x12)
FROM zjj32 WHERE {split} AND substr(bh, 1, 2) BETWEEN '01' AND '07' GROUP BY 1

summary zjz331-zjz336 lines 17 split school
SELECT CAST(substr(bh, 1, 2) AS INTEGER), sum(x1), sum(x2), sum(x3), sum(x4), sum(x5), sum(x6)
FROM zjj33 WHERE {split} AND substr(bh, 1, 2) BETWEEN '01' AND '17' GROUP BY 1

summary zjz341-zjz346 lines 7 split school
SELECT CAST(substr(bh, 1, 2) AS INTEGER), sum(x1), sum(x2), sum(x3), sum(x4), sum(x5), sum(x6), sum(x7), sum(x8), sum(x9)
FROM zjj34 WHERE {split} AND substr(bh, 1, 2) BETWEEN '01' AND '07' GROUP BY 1

summary zjz351-zjz356 lines 24 split school
SELECT CAST(substr(bh, 1, 2) AS INTEGER), sum(x1), sum(x2), sum(x3), sum(x4), sum(x5), sum(x6), sum(x7)
FROM zjj35 WHERE {split} AND substr(bh, 1, 2) BETWEEN '01' AND '24' GROUP BY 1

summary zjz361-zjz366 lines 2 split school
SELECT CAST(substr(bh, 1, 2) AS INTEGER), sum(x1), sum(x2), sum(x3), sum(x4), sum(x5), sum(x6), sum(x7), sum(x8), sum(x9),
       sum(x10), sum(x11), sum(x12), sum(x13), sum(x14), sum(x15)
FROM zjj36 WHERE {split} AND substr(bh, 1, 2) BETWEEN '01' AND '02' GROUP BY 1

summary zjz371-zjz376 lines 4 split school
SELECT CAST(substr(bh, 1, 2) AS INTEGER), sum(x1), sum(x2), sum(x3), sum(x4), sum(x5), sum(x6)
FROM zjj37 WHERE {split} AND substr(bh, 1, 2) BETWEEN '01' AND '04' GROUP BY 1

-- Assets: the property the schools own (rows "01") in line 1, the property they do not own
-- and use alone (rows "03") in line 2; rows "02" and "04" go nowhere. Columns one to one.
summary zjz4111-zjz4116 lines 2 split school
SELECT CASE substr(bh, 1, 2) WHEN '01' THEN 1 ELSE 2 END, sum(x1), sum(x2), sum(x3), sum(x4), sum(x5), sum(x6),
       sum(x7), sum(x8), sum(x9), sum(x10), sum(x11), sum(x12)
FROM zjj411 WHERE {split} AND substr(bh, 1, 2) IN ('01', '03') GROUP BY 1

summary zjz4121-zjz4126 lines 2 split school
SELECT CASE substr(bh, 1, 2) WHEN '01' THEN 1 ELSE 2 END, sum(x1), sum(x2), sum(x3), sum(x4), sum(x5), sum(x6),
       sum(x7), sum(x8), sum(x9), sum(x10), sum(x11)
FROM zjj412 WHERE {split} AND substr(bh, 1, 2) IN ('01', '03') GROUP BY 1

-- Buildings: rows "01" to "15" of zjj42 into the line of their number; the areas owned by
-- the school (x1..x5) and, in column 6, the area not owned and used alone (x7). The total
-- not owned (x6) and its jointly used part (x8) go nowhere.
summary zjz421-zjz426 lines 15 split school
SELECT CAST(substr(bh, 1, 2) AS INTEGER), sum(x1), sum(x2), sum(x3), sum(x4), sum(x5), sum(x7)
FROM zjj42 WHERE {split} AND substr(bh, 1, 2) BETWEEN '01' AND '15' GROUP BY 1

-- Supplementary data: the rows "01" of zjj91, x1..x9 (the history memo x10 is not carried).
summary zjz91 lines 1
SELECT 1, sum(x1), sum(x2), sum(x3), sum(x4), sum(x5), sum(x6), sum(x7), sum(x8), sum(x9)
FROM zjj91 WHERE substr(bh, 1, 2) = '01'
