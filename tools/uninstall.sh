#!/bin/sh
# Removes the files listed in an install manifest (full paths, DESTDIR
# included), then the directories of
# Kolvo's own data that are left empty.
set -e
manifest=$1
if [ ! -f "$manifest" ]; then
    echo "Nothing to uninstall: $manifest not found (run make install first)."
    exit 0
fi
dirs=""
while IFS= read -r f || [ -n "$f" ]; do
    [ -n "$f" ] || continue
    if [ -e "$f" ] || [ -L "$f" ]; then
        rm -f "$f"
        echo "Removed $f"
    fi
    case "$f" in
        */kolvo/*) dirs="$dirs
$(dirname "$f")" ;;
    esac
done < "$manifest"
# Deepest first, so that emptied subdirectories go before their parents.
printf '%s\n' "$dirs" | sort -r -u | while IFS= read -r d; do
    [ -n "$d" ] || continue
    while [ -d "$d" ] && rmdir "$d" 2>/dev/null; do
        echo "Removed $d/"
        case "$d" in */kolvo) break ;; esac
        d=$(dirname "$d")
        case "$d" in */kolvo|*/kolvo/*) ;; *) break ;; esac
    done
done
rm -f "$manifest"
