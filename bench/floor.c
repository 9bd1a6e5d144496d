/* The least a program can do to show the report: one write(2), nothing else. */
#include <unistd.h>

int main(void)
{
	static const char report[] = "5\n707,2525,303,3535\n";
	(void)write(STDOUT_FILENO, report, sizeof report - 1);
	return 0;
}
