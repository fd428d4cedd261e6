#!/usr/bin/env python3
"""Writes the manual page kolvo(6) from README.md, so that the two cannot drift.

Usage: readme2man.py README.md game.h OUTPUT

Every "## " section of the README becomes a section of the page, except
those whose heading is followed by the line "<!-- not in the manual -->".
The version and date come from game.h. Understood markup: "##"/"###"
headings, paragraphs, "- " lists, tables, indented or fenced code blocks,
`code`, *emphasis*, **strong** and [links](url).
"""
import re
import sys

SKIP_MARK = "<!-- not in the manual -->"
NAME_LINE = ("kolvo \\- chess engine for normal chess, crazyhouse, bughouse, "
             "suicide and losers, for xboard and the console")
SYNOPSIS = "\\fBkolvo\\fR [\\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR]"


# Characters outside ASCII as roff escapes, so any locale renders them.
SPECIAL = {"·": "\\(md", "−": "\\-", "→": "\\(->", "←": "\\(<-", "×": "\\(mu",
           "≤": "\\(<=", "≥": "\\(>=", "…": "...", "–": "\\(en", "—": "\\(em",
           "±": "\\(+-", "’": "'", "“": "\\(lq", "”": "\\(rq"}


def escape(text):
    text = text.replace("\\", "\\e")
    return "".join(SPECIAL.get(c, c if ord(c) < 128 else "\\[u%04X]" % ord(c)) for c in text)


def inline(text):
    """Markdown inline markup to roff font changes."""
    out = []
    pos = 0
    for m in re.finditer(r"`([^`]*)`", text):
        out.append(plain(text[pos:m.start()]))
        # Paths may break after a slash in narrow table columns.
        code = escape(m.group(1)).replace("-", "\\-").replace("/", "/\\:")
        out.append("\\fB" + code + "\\fR")
        pos = m.end()
    out.append(plain(text[pos:]))
    return "".join(out)


def plain(text):
    text = escape(text)
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = re.sub(r"\*\*([^*]+)\*\*", r"\\fB\1\\fR", text)
    text = re.sub(r"(?<![\w*])\*([^*\s][^*]*)\*(?![\w*])", r"\\fI\1\\fR", text)
    return text


def line_out(text):
    """A text line that roff must not take for a request."""
    if text.startswith(".") or text.startswith("'"):
        return "\\&" + text
    return text


def table_rows(lines):
    rows = []
    for ln in lines:
        cells = [c.strip() for c in ln.strip().strip("|").split("|")]
        if all(re.fullmatch(r":?-+:?", c) for c in cells):
            continue
        rows.append(cells)
    return rows


def render_table(lines, out):
    rows = table_rows(lines)
    if not rows:
        return
    ncol = max(len(r) for r in rows)
    out.append(".ad l")
    out.append(".TS")
    out.append("tab(\t);")
    fmt = " ".join(["lb"] * ncol)
    # Every column may wrap: wide tables must fit the page.
    body = " ".join(["lx"] * ncol)
    out.append(fmt)
    out.append(body + ".")
    for i, r in enumerate(rows):
        r = r + [""] * (ncol - len(r))
        out.append("\t".join("T{\n" + line_out(inline(c)) + "\nT}" for c in r))
        if i == 0:
            out.append("_")
    out.append(".TE")
    out.append(".ad b")


def convert(readme, version, date):
    out = [
        "'\\\" t",
        ".\\\" Generated from README.md by tools/readme2man.py; edit the README.",
        '.TH KOLVO 6 "%s" "Kolvo %s" "Games"' % (date, version),
        ".nh",
        ".SH NAME",
        NAME_LINE,
        ".SH SYNOPSIS",
        SYNOPSIS,
    ]
    lines = readme.split("\n")
    i = 0
    skipping = True  # the title and the text before the first section
    description_done = False
    para = []

    def flush():
        if para:
            out.append(".PP")
            out.append(line_out(inline(" ".join(para))))
            para.clear()

    while i < len(lines):
        ln = lines[i]
        if ln.startswith("# "):
            skipping = False
            out.append(".SH DESCRIPTION")
            description_done = True
            i += 1
            continue
        if ln.startswith("## "):
            flush()
            skipping = i + 1 < len(lines) and lines[i + 1].strip() == SKIP_MARK
            if not skipping:
                out.append('.SH "%s"' % escape(ln[3:].strip().upper()))
            i += 1
            continue
        if skipping:
            i += 1
            continue
        if ln.startswith("### "):
            flush()
            out.append('.SS "%s"' % escape(ln[4:].strip()))
        elif ln.strip() == "":
            flush()
        elif ln.startswith("```"):
            flush()
            i += 1
            block = []
            while i < len(lines) and not lines[i].startswith("```"):
                block.append(lines[i])
                i += 1
            render_code(block, out)
        elif ln.startswith("    ") and not para:
            block = []
            while i < len(lines) and (lines[i].startswith("    ") or lines[i].strip() == ""):
                block.append(lines[i][4:])
                i += 1
            while block and block[-1].strip() == "":
                block.pop()
            render_code(block, out)
            continue
        elif ln.startswith("|"):
            flush()
            block = []
            while i < len(lines) and lines[i].startswith("|"):
                block.append(lines[i])
                i += 1
            render_table(block, out)
            continue
        elif re.match(r"\s*- ", ln):
            flush()
            item = [ln.split("- ", 1)[1]]
            i += 1
            while i < len(lines) and lines[i].startswith("  ") and not re.match(r"\s*- ", lines[i]):
                item.append(lines[i].strip())
                i += 1
            out.append(".IP \\(bu 2")
            out.append(line_out(inline(" ".join(item))))
            continue
        elif ln.strip() != SKIP_MARK:
            para.append(ln.strip())
        i += 1
    flush()
    if not description_done:
        raise SystemExit("README.md has no title line")
    return "\n".join(out) + "\n"


def render_code(block, out):
    out.append(".PP")
    out.append(".RS 4")
    out.append(".nf")
    out.extend(line_out(escape(b)) for b in block)
    out.append(".fi")
    out.append(".RE")


def main():
    readme_path, header_path, output = sys.argv[1:4]
    with open(header_path) as f:
        header = f.read()
    version = re.search(r'KOLVO_VERSION\s*=\s*"([^"]+)"', header).group(1)
    date = re.search(r'KOLVO_DATE\s*=\s*"([^"]+)"', header).group(1)
    with open(readme_path) as f:
        page = convert(f.read(), version, date)
    with open(output, "w") as f:
        f.write(page)


if __name__ == "__main__":
    main()
