#!/usr/bin/python3
"""The MSI's identity, for packaging/windows/make-msi.sh:
    msi-identity.py FILE.msi PACKAGE_CODE EPOCH
gives the database the package code and both times (created, last saved)
of the Unix time EPOCH;
    msi-identity.py --codes FILE.msi
prints a product code and a package code derived from the file's SHA-256:
the same content, the same codes; different content, different codes, as
Windows Installer requires of a package that differs.

Through libmsi (gir1.2-libmsi-1.0), the library of msitools' own programs."""
import hashlib
import sys
import uuid

import gi

gi.require_version("Libmsi", "1.0")
from gi.repository import Libmsi  # noqa: E402

# The namespace of the derived codes: ゾルカ's upgrade code.
NAMESPACE = uuid.UUID("FEC999DD-7196-4A58-B899-12B22A812C29")
# A FILETIME counts 100 ns from 1601-01-01; the Unix epoch is this many.
UNIX_EPOCH_IN_FILETIME = 116444736000000000


def braced(code):
    return "{" + str(code).upper() + "}"


def codes(path):
    with open(path, "rb") as msi:
        content = hashlib.sha256(msi.read()).hexdigest()
    return (braced(uuid.uuid5(NAMESPACE, "product " + content)),
            braced(uuid.uuid5(NAMESPACE, "package " + content)))


def set_summary(path, package_code, epoch):
    filetime = UNIX_EPOCH_IN_FILETIME + epoch * 10_000_000
    db = Libmsi.Database.new(path, Libmsi.DbFlags.TRANSACT, None)
    info = Libmsi.SummaryInfo.new(db, 20)
    info.set_string(Libmsi.Property.UUID, package_code)
    info.set_filetime(Libmsi.Property.CREATED_TM, filetime)
    info.set_filetime(Libmsi.Property.LASTSAVED_TM, filetime)
    info.persist()
    db.commit()


def main():
    if sys.argv[1] == "--codes":
        print(*codes(sys.argv[2]))
    else:
        set_summary(sys.argv[1], sys.argv[2], int(sys.argv[3]))


if __name__ == "__main__":
    main()
