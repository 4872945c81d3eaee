#!/usr/bin/env python3
"""Prints what a workbook's first sheet holds as JSON: the sheet's name, its rows, each cell with its
type, value (shared strings resolved), formula, number format and boldness, the frozen pane and the
column widths."""
import json
import sys
import zipfile
import xml.etree.ElementTree as ET

M = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
R = '{http://schemas.openxmlformats.org/officeDocument/2006/relationships}'

book = zipfile.ZipFile(sys.argv[1])
names = book.namelist()
sheet = ET.fromstring(book.read('xl/worksheets/sheet1.xml'))
workbook = ET.fromstring(book.read('xl/workbook.xml'))

strings = []
if 'xl/sharedStrings.xml' in names:
    for si in ET.fromstring(book.read('xl/sharedStrings.xml')).findall(M + 'si'):
        strings.append(''.join(t.text or '' for t in si.iter(M + 't')))

styles = ET.fromstring(book.read('xl/styles.xml'))
custom = {n.get('numFmtId'): n.get('formatCode') for n in styles.iter(M + 'numFmt')}
fonts = [f.find(M + 'b') is not None for f in styles.find(M + 'fonts').findall(M + 'font')]
xfs = []
for xf in styles.find(M + 'cellXfs').findall(M + 'xf'):
    fid = xf.get('numFmtId', '0')
    xfs.append({'format': custom.get(fid, 'builtin:' + fid), 'bold': fonts[int(xf.get('fontId', '0'))]})

rows = []
cells = {}
for row in sheet.find(M + 'sheetData').findall(M + 'row'):
    rows.append(int(row.get('r')))
    for c in row.findall(M + 'c'):
        v = c.find(M + 'v')
        f = c.find(M + 'f')
        kind = c.get('t', 'n')
        value = v.text if v is not None else None
        if kind == 's' and value is not None:
            value = strings[int(value)]
        style = xfs[int(c.get('s', '0'))]
        cells[c.get('r')] = {'type': kind, 'value': value, 'formula': f.text if f is not None else None,
                             'format': style['format'], 'bold': style['bold']}

pane = sheet.find(M + 'sheetViews/' + M + 'sheetView/' + M + 'pane')
cols = []
for col in sheet.iter(M + 'col'):
    cols.append({'min': int(col.get('min')), 'max': int(col.get('max')), 'width': float(col.get('width'))})

print(json.dumps({
    'sheet': workbook.find(M + 'sheets').find(M + 'sheet').get('name'),
    'rows': rows,
    'cells': cells,
    'strings': strings,
    'pane': dict(pane.attrib) if pane is not None else {},
    'cols': cols,
}, ensure_ascii=False))
