"""What the benchmark scripts share: shell steps, small files, corpora made once, digests."""
import hashlib, os, shutil, subprocess, time


def sh(cmd):
    subprocess.run(cmd, shell=True, check=True)


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def corpus(name, make):
    """Makes the corpus `name` by `make(name)` unless it is there from an earlier round."""
    if not os.path.isdir(name):
        make(name)


def digest(folder):
    """One hash of a folder's file names and bytes, to tell whether two tools wrote alike."""
    h = hashlib.sha256()
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            h.update(name.encode()); h.update(f.read())
    return h.hexdigest()


def timed_run(source, command, digest_of=digest, fresh=()):
    """Runs `command` on a fresh copy `w` of `source`: its wall and CPU seconds, and w's digest.
    The folders `fresh` are removed first, untimed."""
    shutil.rmtree("w", ignore_errors=True)
    for folder in fresh:
        shutil.rmtree(folder, ignore_errors=True)
    sh(f"cp -a {source} w && sync")
    start = time.perf_counter()
    child = subprocess.Popen(["bash", "-c", command], stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    took = time.perf_counter() - start
    if status != 0:
        raise SystemExit(f"failed: {command}")
    return took, usage.ru_utime + usage.ru_stime, digest_of("w")
