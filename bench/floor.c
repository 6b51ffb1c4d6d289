/*
 * The floor of a run: only the work every correct run must do on the same
 * files, with nothing of vkn's own. It reads the quote file once into a
 * 128 KiB buffer and finds every separator byte, writes a 58-byte index
 * under a temporary name, flushes it to the disk and renames it, writes a
 * 700-byte screen under a temporary name and renames it, and writes 500
 * bytes of console text.
 *
 * usage: floor [-n | -d] QUOTES INDEX SCREEN
 *   -n: no flush, to price the flush;
 *   -d: the index's folder flushed too after the rename, as vkn does, to
 *       price that.
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char buffer[128 * 1024];

static void fail(const char *what) {
	perror(what);
	exit(1);
}

static void writeall(int fd, const char *data, size_t size, const char *what) {
	while (size > 0) {
		ssize_t n = write(fd, data, size);
		if (n < 0)
			fail(what);
		data += n;
		size -= (size_t)n;
	}
}

static void syncfolder(const char *path) {
	char folder[4096];
	snprintf(folder, sizeof folder, "%s", path);
	char *slash = strrchr(folder, '/');
	if (slash != NULL)
		slash[1] = 0;
	else
		snprintf(folder, sizeof folder, ".");
	int fd = open(folder, O_RDONLY | O_DIRECTORY);
	if (fd < 0 || fsync(fd) != 0 || close(fd) != 0)
		fail(folder);
}

static void replace(const char *path, const char *data, size_t size, int sync) {
	char temporary[4096];
	snprintf(temporary, sizeof temporary, "%s.floor", path);
	int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0644);
	if (fd < 0)
		fail(temporary);
	writeall(fd, data, size, temporary);
	if (sync && fsync(fd) != 0)
		fail(temporary);
	if (close(fd) != 0)
		fail(temporary);
	if (rename(temporary, path) != 0)
		fail(path);
	if (sync > 1)
		syncfolder(path);
}

int main(int argc, char **argv) {
	int sync = 1;
	if (argc == 5 && (strcmp(argv[1], "-n") == 0 || strcmp(argv[1], "-d") == 0)) {
		sync = argv[1][1] == 'n' ? 0 : 2;
		argv++;
		argc--;
	}
	if (argc != 4) {
		fprintf(stderr, "usage: floor [-n | -d] QUOTES INDEX SCREEN\n");
		return 2;
	}
	int fd = open(argv[1], O_RDONLY);
	if (fd < 0)
		fail(argv[1]);
	long separators = 0;
	for (;;) {
		ssize_t n = read(fd, buffer, sizeof buffer);
		if (n < 0)
			fail(argv[1]);
		if (n == 0)
			break;
		const char *p = buffer, *end = buffer + n;
		while ((p = memchr(p, '%', (size_t)(end - p))) != NULL) {
			separators++;
			p++;
		}
	}
	close(fd);

	char index[59];
	snprintf(index, sizeof index, "%5ld   Number of quote in file\r\n%5ld   Last quote read\r\n",
	         separators % 100000, separators % 100000);
	replace(argv[2], index, 58, sync);

	char screen[700];
	memset(screen, 'q', sizeof screen);
	replace(argv[3], screen, sizeof screen, 0);

	char console[500];
	memset(console, 'c', sizeof console);
	writeall(1, console, sizeof console, "console");
	return 0;
}
