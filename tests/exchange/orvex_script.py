"""What the exchange tests share: the skip where RDKit is missing, the SMILES corpus, and a script
run through orvex-run on the null device, its events read back as lines."""
import os
import subprocess
import sys

SKIP = 77  # ctest's skip code for these tests


def require_rdkit():
    try:
        import rdkit  # noqa: F401
    except ImportError:
        print("rdkit is not installed for this python: skipped")
        sys.exit(SKIP)
    from rdkit import RDLogger
    RDLogger.DisableLog("rdApp.*")


def run_script(orvex_run, work, name, lines, timeout=300):
    """Runs the directives in lines as WORK/NAME.orvex; the event lines it wrote."""
    script = os.path.join(work, name + ".orvex")
    events = os.path.join(work, name + ".events")
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    done = subprocess.run([orvex_run, "--no-gl", "--events", events, script], capture_output=True, text=True,
                          timeout=timeout)
    if done.returncode != 0:
        raise RuntimeError(f"{name}: orvex-run failed: {done.stderr}")
    with open(events) as f:
        return f.read().splitlines()


def corpus_entries(path):
    """The corpus as (SMILES, name) pairs, comments and blank lines left out."""
    entries = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                smiles, name = line.split()
                entries.append((smiles, name))
    return entries
