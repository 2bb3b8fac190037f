#!/usr/bin/python3
"""What a fresh Debian 12 machine holds after scripts/setup.sh, and checks
that the tests and scripts use nothing else.

The "setup closure" is every installed package that setup.sh lists, that one
of them depends on (Depends and Pre-Depends, followed through; Recommends are
not, as setup installs without them), or that every Debian system has
(Essential or Priority: required), with their dependencies.

    outside_tools.py packages      the setup closure, one package a line
    outside_tools.py path DIR      fills DIR with links to the programs of the
                                   closure (the PATH folders' programs that a
                                   closure package installs, alternatives
                                   included) and prints DIR: scripts/test.sh
                                   builds and tests with PATH=DIR, so a test
                                   that calls a program setup does not install
                                   fails as it would on a fresh machine
    outside_tools.py check         the Python modules imported by the project's
                                   scripts and the programs named by absolute
                                   path in tests and scripts all come from the
                                   closure; lists each offender and exits 1

Exit status 77 ("skipped") when this is not a dpkg system and so the check
cannot be made; under CI=true that is a failure.
"""
import ast
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PATH_DIRS = ["/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin"]
DPKG_INFO = "/var/lib/dpkg/info"


def in_ci():
    return os.environ.get("CI", "") not in ("", "0", "false")


def setup_packages():
    out = subprocess.run(["bash", os.path.join(ROOT, "scripts", "setup.sh"), "--list"],
                         check=True, capture_output=True, text=True).stdout
    return out.split()


def installed():
    """name -> (essential or required, [alternatives groups of the dependencies]), and provides."""
    fmt = "${db:Status-Abbrev}\t${Package}\t${Essential}\t${Priority}\t${Provides}\t${Pre-Depends}, ${Depends}\n"
    out = subprocess.run(["dpkg-query", "-W", "-f=" + fmt], check=True, capture_output=True,
                         text=True).stdout
    packages, provides = {}, {}

    def names(field):
        # "a (>= 1) | b:any, c" -> [["a", "b"], ["c"]]
        groups = []
        for group in field.split(","):
            alts = [re.split(r"[\s(:]", a.strip(), maxsplit=1)[0] for a in group.split("|")]
            alts = [a for a in alts if a]
            if alts:
                groups.append(alts)
        return groups

    for line in out.splitlines():
        status, name, essential, priority, prov, deps = line.split("\t")
        if not status.startswith("ii"):
            continue
        packages[name] = (essential == "yes" or priority == "required", names(deps))
        for group in names(prov):
            provides.setdefault(group[0], set()).add(name)
    return packages, provides


def closure():
    packages, provides = installed()
    missing = [p for p in setup_packages() if p not in packages]
    if missing:
        sys.exit("setup.sh's packages are not installed (run scripts/setup.sh): " + " ".join(missing))
    todo = [p for p, (base, _) in packages.items() if base] + setup_packages()
    seen = set()
    while todo:
        p = todo.pop()
        if p in seen:
            continue
        seen.add(p)
        for group in packages[p][1]:
            # Any installed alternative may be the one a fresh machine gets.
            for alt in group:
                todo.extend(q for q in [alt] + sorted(provides.get(alt, ())) if q in packages)
    return seen


def owned_files(packages):
    """Every path the packages installed, as dpkg lists them."""
    files = set()
    for name in os.listdir(DPKG_INFO):
        if name.endswith(".list") and name[:-5].split(":")[0] in packages:
            with open(os.path.join(DPKG_INFO, name), encoding="utf-8", errors="replace") as f:
                files.update(line.rstrip("\n") for line in f)
    return files


def allowed_programs(packages):
    """name -> path of the programs in the PATH folders that the packages provide."""
    files = owned_files(packages)
    # /bin and /usr/bin are one folder on Debian 12; dpkg lists either spelling.
    owned = {os.path.realpath(os.path.dirname(f)) + "/" + os.path.basename(f) for f in files}
    programs = {}
    for d in PATH_DIRS:
        if not os.path.isdir(d):
            continue
        for name in sorted(os.listdir(d)):
            path = os.path.join(d, name)
            real = os.path.realpath(path)
            if name in programs or not os.access(real, os.X_OK) or os.path.isdir(real):
                continue
            canonical = os.path.realpath(d) + "/" + name
            # A program is allowed when a closure package installs it, or when it
            # is an alternative (via /etc/alternatives) for one that does.
            if canonical in owned or (os.path.islink(path) and real in owned and
                                      "/etc/alternatives/" in os.readlink(path)):
                programs[name] = path
    return programs


def make_path(folder):
    programs = allowed_programs(closure())
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    for name, path in programs.items():
        os.symlink(path, os.path.join(folder, name))
    print(folder)


def project_files(suffixes):
    for top in ("tests", "scripts", "bench", ".ci"):
        for dirpath, _, names in os.walk(os.path.join(ROOT, top)):
            for name in names:
                if name.endswith(suffixes):
                    yield os.path.join(dirpath, name)


def check():
    packages = closure()
    files = owned_files(packages)
    owned = {os.path.realpath(f) for f in files if os.path.exists(f)}
    problems = []
    # Modules imported by the project's Python scripts, as /usr/bin/python3 finds them.
    modules = {}
    scripts = list(project_files((".py",)))
    # A script may import a module of the project from another folder (it puts
    # that folder on sys.path): any of the project's own modules is no outside one.
    own = {os.path.basename(p)[:-3] for p in scripts}
    for path in scripts:
        with open(path, encoding="utf-8") as f:
            tree = ast.parse(f.read(), path)
        for node in ast.walk(tree):
            if isinstance(node, ast.Import):
                tops = [a.name.split(".")[0] for a in node.names]
            elif isinstance(node, ast.ImportFrom) and node.level == 0 and node.module:
                tops = [node.module.split(".")[0]]
            else:
                continue
            for top in tops:
                if top not in own:
                    modules.setdefault(top, set()).add(os.path.relpath(path, ROOT))
    probe = ("import importlib.util, sys\n"
             "for m in sys.argv[1:]:\n"
             "    s = importlib.util.find_spec(m)\n"
             "    print(m, (s.origin or '') if s else '-', sep='\\t')\n")
    out = subprocess.run(["/usr/bin/python3", "-c", probe] + sorted(modules), check=True,
                         capture_output=True, text=True).stdout
    for line in out.splitlines():
        module, origin = line.split("\t")
        if origin in ("built-in", "frozen"):
            continue
        if origin == "-" or os.path.realpath(origin) not in owned:
            where = ", ".join(sorted(modules[module]))
            problems.append("Python module %s (%s) is not installed by setup.sh: imported by %s"
                            % (module, origin if origin != "-" else "not found", where))
    # Programs and data (fonts, a package's example files) named by absolute path.
    pattern = re.compile(r"(?<![\w./-])(/(?:usr/)?s?bin/[\w.+-]+|/usr/share/(?:fonts|doc)/[\w./+-]+)")
    named = {}
    for path in project_files((".py", ".sh", ".cpp", ".h", ".cmake", ".txt", ".js")):
        if "/fixtures/" in path and not path.endswith((".py", ".sh")):
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            for m in pattern.finditer(f.read()):
                named.setdefault(m.group(1).rstrip("."), set()).add(os.path.relpath(path, ROOT))
    for target, where in sorted(named.items()):
        real = os.path.realpath(target)
        if os.path.isdir(real):
            ok = any(f.startswith(real + "/") for f in owned)
        else:
            ok = real in owned
        if not ok:
            problems.append("%s is not installed by setup.sh: named in %s" % (target, ", ".join(sorted(where))))
    for p in problems:
        print(p)
    if not problems:
        print("%d Python modules and %d absolute paths, all from setup.sh's packages" % (len(modules), len(named)))
    return 1 if problems else 0


def main(argv):
    if not os.path.isdir(DPKG_INFO):
        print("not a dpkg system: the packages setup.sh installs cannot be checked")
        return 1 if in_ci() else 77
    if argv[:1] == ["packages"]:
        print("\n".join(sorted(closure())))
        return 0
    if argv[:1] == ["path"] and len(argv) == 2:
        make_path(os.path.abspath(argv[1]))
        return 0
    if argv[:1] == ["check"]:
        return check()
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
