# Sourced by the benches that measure Ovelo beside Debian's document viewer: installs with apt-get, when
# missing, evince and r-doc-pdf (R's manuals, the documents both viewers open).
missing=()
command -v evince >/dev/null || missing+=(evince)
[ -f /usr/share/R/doc/manual/fullrefman.pdf ] || missing+=(r-doc-pdf)
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update >/dev/null
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
fi
