#!/usr/bin/python3
"""Prints what a reader of a workbook sees, as JSON, for the export tests to compare.

Usage: dump_workbook.py WORKBOOK.xlsx

openpyxl opens the workbook as a user's spreadsheet program would: sheet names and order, the
right-to-left flag, merges, frozen panes, custom column widths and row heights, and each cell's
value, type and resolved style. The raw style index of every cell element in the sheet's XML is
added, so that a merged range can be checked cell by cell (openpyxl hides the covered cells).
"""
import json
import re
import sys
import zipfile

import openpyxl


def colour(c):
    if c is None or c.type != "rgb" or c.rgb is None:
        return None
    return c.rgb


def side(s):
    if s is None or s.style is None:
        return None
    return {"style": s.style, "color": colour(s.color)}


def style_of(cell):
    f = cell.font
    fill = cell.fill
    b = cell.border
    a = cell.alignment
    return {
        "font": {"bold": bool(f.b), "italic": bool(f.i), "size": float(f.sz) if f.sz else None,
                 "color": colour(f.color)},
        "fill": {"pattern": fill.fill_type, "color": colour(fill.fgColor) if fill.fill_type else None},
        "border": {k: side(getattr(b, k)) for k in ("left", "right", "top", "bottom")},
        "align": {"horizontal": a.horizontal, "vertical": a.vertical, "wrap": bool(a.wrap_text)},
        "numberFormat": cell.number_format,
    }


def raw_styles(archive, path):
    xml = archive.read(path).decode("utf-8")
    out = {}
    for m in re.finditer(r'<c r="([A-Z]+[0-9]+)"([^>]*?)/?>', xml):
        s = re.search(r'\bs="([0-9]+)"', m.group(2))
        out[m.group(1)] = int(s.group(1)) if s else 0
    return out


def main(path):
    wb = openpyxl.load_workbook(path)
    archive = zipfile.ZipFile(path)
    rels = archive.read("xl/_rels/workbook.xml.rels").decode("utf-8")
    book = archive.read("xl/workbook.xml").decode("utf-8")
    targets = dict(re.findall(r'Id="([^"]+)"[^>]*Target="([^"]+)"', rels))
    targets.update({k: v for v, k in re.findall(r'Target="([^"]+)"[^>]*Id="([^"]+)"', rels)})
    sheet_files = {}
    for name, rid in re.findall(r'<sheet name="([^"]+)"[^>]*r:id="([^"]+)"', book):
        sheet_files[name] = "xl/" + targets[rid].lstrip("/").replace("xl/", "", 1)
    sheets = []
    for ws in wb.worksheets:
        cells = []
        for row in ws.iter_rows():
            for cell in row:
                if cell.__class__.__name__ == "MergedCell":
                    continue
                entry = {"ref": cell.coordinate, "row": cell.row, "column": cell.column,
                         "value": cell.value, "type": cell.data_type}
                entry.update(style_of(cell))
                cells.append(entry)
        sheets.append({
            "name": ws.title,
            "rightToLeft": bool(ws.sheet_view.rightToLeft),
            "merges": sorted(str(r) for r in ws.merged_cells.ranges),
            "freezePanes": ws.freeze_panes,
            "customWidths": sorted(k for k, d in ws.column_dimensions.items() if d.customWidth),
            "customHeights": sorted(k for k, d in ws.row_dimensions.items() if d.customHeight),
            "maxRow": ws.max_row,
            "maxColumn": ws.max_column,
            "cells": cells,
            "rawStyles": raw_styles(archive, sheet_files[ws.title]),
        })
    print(json.dumps({"sheets": sheets, "cellStyleCount": len(wb._cell_styles)}, ensure_ascii=False))


if __name__ == "__main__":
    main(sys.argv[1])
