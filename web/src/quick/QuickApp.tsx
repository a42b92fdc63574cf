export function QuickApp() {
  return (
    <main className="quick">
      <input aria-label="Search" placeholder="Search Obelin" autoFocus />
    </main>
  );
}
