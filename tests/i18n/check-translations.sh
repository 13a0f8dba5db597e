#!/usr/bin/env bash
# Fails when a translation has fallen behind the sources: a tr() text with no
# finished translation, a translation of a text the sources no longer hold, or
# one that lost a placeholder ("%1") of its text. lupdate works on copies
# (scripts/update-translations.sh --into), so translations/ stays as it is.
#
#   check-translations.sh REPOSITORY
set -u
repo=${1:?usage: check-translations.sh REPOSITORY}
work=$(mktemp -d "${TMPDIR:-/tmp}/pellora-ts.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
"$repo/scripts/update-translations.sh" --into "$work" || exit 1

python3 - "$work"/*.ts <<'EOF'
import os, re, sys
import xml.etree.ElementTree as ET

placeholder = re.compile(r'%(\d+)')
problems = []
for path in sys.argv[1:]:
    for context in ET.parse(path).getroot().iter('context'):
        name = context.findtext('name')
        for message in context.iter('message'):
            source = message.findtext('source') or ''
            translation = message.find('translation')
            kind = translation.get('type') if translation is not None else 'missing'
            forms = [] if translation is None else (
                [f.text or '' for f in translation.iter('numerusform')] or [translation.text or ''])
            if kind in ('obsolete', 'vanished'):
                problem = 'the sources no longer hold this text: drop it (scripts/update-translations.sh)'
            elif kind in ('unfinished', 'missing'):
                problem = 'no finished translation'
            elif not any(form.strip() for form in forms):
                problem = 'the translation is empty'
            elif any(set(placeholder.findall(form)) != set(placeholder.findall(source)) for form in forms):
                problem = 'the translation does not keep the placeholders of the text'
            else:
                continue
            problems.append('%s: %s: "%s": %s' % (os.path.basename(path), name, source, problem))

for line in problems:
    print(line)
if problems:
    print('%d text(s) not translated as the sources stand. Run scripts/update-translations.sh, '
          'translate what it marks unfinished (Qt Linguist, or the .ts file itself) and build again.'
          % len(problems))
    sys.exit(1)
print('every text has its translation')
EOF
