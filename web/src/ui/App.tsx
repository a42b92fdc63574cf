export function App() {
  return (
    <main className="app">
      <h1>Obelin</h1>
      <p>Your vault is locked.</p>
    </main>
  );
}
